// A camera's GenICam description is untrusted input: mutations of a description with every kind of
// node, each turned into a node map with every feature read, its range asked and its value written
// back. An input may be refused or its reads may fail with a GenICam exception; it may not crash,
// hang, or take more than its bound. The XML reader is Windows' own, so this runs under Wine as a
// mutation loop of our own rather than under libFuzzer.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/genicam/xmlnodemap.h"
#include "tests/stress/scenario.h"

namespace {

using namespace GenApi;

// Far more than any input of the loop takes (a few milliseconds at most under the budgets).
constexpr double kInputBoundSeconds = 2.0;
// An input still running after this is a hang: it is kept in a file and the process ends, as the
// loop cannot be interrupted.
constexpr double kHangSeconds = 20.0;

// 4 KiB of registers; what lies outside fails as a device refuses a read.
class MemoryPort : public IPort {
public:
    // The caller's length reaches memcpy only after At has checked it. At is evaluated first as an
    // argument, so a refused access throws before any byte is copied.
    void Read(void* buffer, int64_t address, int64_t length) override {
        std::memcpy(buffer, At(address, length), size_t(length));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        std::memcpy(At(address, length), buffer, size_t(length));
    }

private:
    uint8_t* At(int64_t address, int64_t length) {
        // The order of the tests keeps the arithmetic from overflowing. Once address is known to
        // be 0 to 4096, the subtraction cannot wrap, whereas address + length could with a length
        // near the top of int64_t. At address 4092 a length of 4 passes and 5 throws. Address 4096
        // passes only with length 0.
        if (address < 0 || length < 0 || address > int64_t(sizeof m_memory) ||
            length > int64_t(sizeof m_memory) - address)
            GENICAM_THROW(RuntimeException, "no register at 0x%llx", static_cast<unsigned long long>(address));
        return m_memory + address;
    }

    // Starts as zeros. The scenario makes one port for the whole loop, so what one input writes is
    // still there when the next one reads.
    uint8_t m_memory[4096] = {};
};

// The unmutated description is meant to stay consistent, as its edits start from here each time.
// Its registers end at 0x220, well inside MemoryPort. HeightReg adds Base to its own address,
// giving 0x104. PayloadSize chains through three features: for Mono8, 17301505 shifted right by 16
// and masked is 8, so the result is WIDTH * HEIGHT * 8 / 8. A new kind of node is only tried if it
// is added here or in a regression input.
const char kSeed[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Mutant" VendorName="Quorin" xmlns="http://www.genicam.org/GenApi/Version_1_0">
  <Category Name="Root"><pFeature>Image</pFeature><pFeature>Controls</pFeature></Category>
  <Category Name="Image"><pFeature>Width</pFeature><pFeature>Height</pFeature><pFeature>PixelFormat</pFeature>
    <pFeature>PayloadSize</pFeature></Category>
  <Category Name="Controls"><pFeature>Gain</pFeature><pFeature>Rate</pFeature><pFeature>Trigger</pFeature>
    <pFeature>Start</pFeature><pFeature>Name</pFeature><pFeature>Bit</pFeature></Category>
  <Port Name="Device"/>
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><pMax>SensorWidth</pMax><Inc>8</Inc></Integer>
  <IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
  <Integer Name="Height"><pValue>HeightReg</pValue><Min>1</Min><Max>2000</Max></Integer>
  <IntReg Name="HeightReg"><pAddress>Base</pAddress><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>
  <Integer Name="Base"><Value>0x100</Value></Integer>
  <IntReg Name="SensorWidth"><Address>0x108</Address><Length>4</Length><AccessMode>RO</AccessMode>
    <pPort>Device</pPort><pInvalidator>Width</pInvalidator></IntReg>
  <Enumeration Name="PixelFormat">
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <EnumEntry Name="Mono16"><Value>17825799</Value><pIsAvailable>Mono16Allowed</pIsAvailable></EnumEntry>
    <pValue>PixelFormatReg</pValue><pSelected>Gain</pSelected>
  </Enumeration>
  <MaskedIntReg Name="PixelFormatReg"><Address>0x10c</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><LSB>0</LSB><MSB>31</MSB></MaskedIntReg>
  <Integer Name="Mono16Allowed"><Value>0</Value></Integer>
  <IntSwissKnife Name="PayloadSize">
    <pVariable Name="WIDTH">Width</pVariable><pVariable Name="HEIGHT">Height</pVariable>
    <pVariable Name="PIXELFORMAT">PixelFormat</pVariable>
    <Formula>WIDTH * HEIGHT * ((PIXELFORMAT&gt;&gt;16)&amp;0xFF) / 8</Formula>
  </IntSwissKnife>
  <Float Name="Gain"><pValue>GainConverter</pValue><Min>0</Min><Max>48</Max><pIsLocked>Locked</pIsLocked></Float>
  <Converter Name="GainConverter"><pVariable Name="K">Ten</pVariable><FormulaTo>FROM * K</FormulaTo>
    <FormulaFrom>TO / K</FormulaFrom><pValue>GainRaw</pValue></Converter>
  <IntReg Name="GainRaw"><Address>0x110</Address><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
  <Integer Name="Ten"><Value>10</Value></Integer>
  <Integer Name="Locked"><Value>0</Value></Integer>
  <SwissKnife Name="Rate"><pVariable Name="P">Period</pVariable><Formula>P &gt; 0 ? 1000000 / P : SQRT(P)</Formula></SwissKnife>
  <IntConverter Name="Period"><FormulaTo>FROM / 2</FormulaTo><FormulaFrom>TO * 2</FormulaFrom><pValue>PeriodReg</pValue></IntConverter>
  <IntReg Name="PeriodReg"><Address>0x114</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
  <FloatReg Name="Exposure"><Address>0x118</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>
  <Boolean Name="Trigger"><pValue>TriggerReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <IntReg Name="TriggerReg"><Address>0x120</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
  <Command Name="Start"><pValue>TriggerReg</pValue><CommandValue>1</CommandValue></Command>
  <StringReg Name="Name"><Address>0x200</Address><Length>32</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
  <StructReg Comment="Flags"><Address>0x130</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <StructEntry Name="Bit"><Bit>3</Bit></StructEntry><StructEntry Name="Nibble"><LSB>4</LSB><MSB>7</MSB></StructEntry>
  </StructReg>
  <Group Comment="More"><Integer Name="Selected"><pValue>Selector</pValue><pIndex>Selector</pIndex></Integer>
    <Integer Name="Selector"><Value>1</Value><Min>0</Min><Max>3</Max></Integer></Group>
</RegisterDescription>
)";

// Pieces a mutation inserts: what turns a description into a hostile one.
const char* const kPieces[] = {
    "<pIsAvailable>PayloadSize</pIsAvailable>",
    "<pIsImplemented>Width</pIsImplemented>",
    "<pMax>Gain</pMax>",
    "<pValue>Rate</pValue>",
    "<pVariable Name=\"WIDTH\">PayloadSize</pVariable>",
    "<IntSwissKnife Name=\"K\"><pVariable Name=\"A\">PayloadSize</pVariable><Formula>A+A</Formula></IntSwissKnife>",
    "<Group>",
    "</Group>",
    "((((",
    "))))",
    "**",
    "?",
    ":",
    "-",
    "~",
    "!",
    "0x",
    "9223372036854775807",
    "18446744073709551616",
    "1e999",
    "-0",
    "&amp;&amp;",
    "&lt;&lt;",
    "||",
    "ROUND(",
    ",",
    "<![CDATA[",
    "]]>",
    "&#0;",
    "PayloadSize",
    "Width",
    "Gain",
    "<Length>65536</Length>",
    "<Address>-1</Address>",
};

// Applies one to four random edits to a fresh copy of the seed, so damage does not build up from
// input to input. All choices come from the generator passed in, so the same generator state gives
// the same text. Adding, removing or reordering a draw changes every later input.
std::string Mutated(std::mt19937& random) {
    std::string text = kSeed;
    // Gives 0 to n - 1. The test for 0 avoids a division by zero if a text were ever empty, and
    // draws nothing from the generator in that case.
    const auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };
    for (int edits = 1 + int(below(4)); edits > 0; --edits) {
        // The end of the text is a possible position too, so that pieces can be appended. The
        // replacing case therefore checks the position before it indexes, while erase and insert
        // accept the end as it is.
        const size_t at = below(text.size() + 1);
        switch (below(6)) {
            case 0:
                if (at < text.size())
                    text[at] = char(random());
                break;
            case 1:
                text.erase(at, 1 + below(16));
                break;
            case 2:
            case 3: {
                // Half of them between elements, where a piece keeps the text well-formed.
                const size_t after = text.find('>', at);
                const size_t where = below(2) == 0 && after != std::string::npos ? after + 1 : at;
                text.insert(where, kPieces[below(std::size(kPieces))]);
                break;
            }
            case 4: {
                // Copies up to 64 bytes of the text to another place, which can repeat a node name
                // or leave half an element. substr stops at the end of the text, so a start near
                // the end just gives a shorter piece.
                const size_t from = below(text.size());
                text.insert(at, text.substr(from, 1 + below(64)));
                break;
            }
            default:
                // Redraws the digits among the next eight characters and leaves the rest, so 0x100
                // may become 0x734. The markup keeps its shape and the text its length, which lets
                // addresses, lengths and limits go wrong in a description that still parses.
                for (size_t i = at; i < text.size() && i < at + 8; ++i)
                    if (text[i] >= '0' && text[i] <= '9')
                        text[i] = char('0' + below(10));
                break;
        }
    }
    return text;
}

// Every node read the way the Camera Setup page reads it, and written back where it is writable.
void UseEveryNode(INodeMap& map) {
    // The try block is inside the loop, so a node that throws costs only its own remaining steps
    // and the nodes after it are still used.
    NodeList_t nodes;
    map.GetNodes(nodes);
    for (INode* node : nodes) {
        try {
            if (!IsReadable(node->GetAccessMode()))
                continue;
            const CValuePtr value(node);
            if (!value.IsValid())
                continue;
            // The flags ask GenApi to verify the value and to allow its cache. The text is held
            // for the write below, which puts back the value just read and not a new one.
            const gcstring text = value->ToString(true, false);
            // The results of the limit calls are dropped on purpose. What matters is that
            // evaluating them follows the node's references and formulas, which may be circular or
            // broken after a mutation.
            if (CIntegerPtr integer(node); integer.IsValid()) {
                integer->GetMin();
                integer->GetMax();
                integer->GetInc();
            } else if (CFloatPtr number(node); number.IsValid()) {
                number->GetMin();
                number->GetMax();
            } else if (CEnumerationPtr enumeration(node); enumeration.IsValid()) {
                StringList_t symbolics;
                enumeration->GetSymbolics(symbolics);
            }
            // The access mode is asked again, as it can differ from node to node and depends on
            // other nodes. Commands are read but not written.
            if (IsWritable(node->GetAccessMode()) && node->GetPrincipalInterfaceType() != intfICommand)
                value->FromString(text, true);
        } catch (const GenICam::GenericException&) {
        }
    }
}

// The inputs that once failed, kept beside the program (corpus\description, from
// fuzz/corpus/description): tried first, every run.
std::vector<std::string> RegressionInputs() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the path up to and including the last backslash. With no backslash, npos + 1 wraps to
    // 0 and the folder becomes relative to the current directory.
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1) + L"corpus\\description\\";
    std::vector<std::string> inputs;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"*.xml").c_str(), &found);
    // No folder and no matching file both give an empty list, which the scenario counts as a
    // failure.
    if (search == INVALID_HANDLE_VALUE)
        return inputs;
    do {
        // Binary mode keeps the bytes as they were saved, line endings included, so an input is
        // replayed exactly. A file that cannot be opened is left out.
        if (FILE* in = _wfopen((folder + found.cFileName).c_str(), L"rb")) {
            std::string text;
            char block[4096];
            for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
                text.append(block, n);
            std::fclose(in);
            inputs.push_back(std::move(text));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return inputs;
}

// Watches the input being tried: one that hangs (see kHangSeconds) or crashes the process is kept
// in a file, for the corpus of regression inputs.
class InputWatch {
public:
    InputWatch() : m_thread([this] { Watch(); }) {
        s_watch = this;
        m_previousFilter = SetUnhandledExceptionFilter(OnCrash);
    }
    // The filter is put back before s_watch is cleared, so OnCrash is not left installed for an
    // object that is gone. m_done has to be set before the join, or Watch would not return; the
    // join can take up to one 200 ms sleep.
    ~InputWatch() {
        SetUnhandledExceptionFilter(m_previousFilter);
        s_watch = nullptr;
        m_done = true;
        m_thread.join();
    }

    // Stores the address of the text, not a copy, so the string has to stay alive and unchanged
    // while it is being tried. The start time is stored last: a watcher that sees the new time
    // also sees the new text and index.
    void Trying(const std::string& text, int index) {
        m_text = &text;
        m_index = index;
        m_started = Now();
    }

private:
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Looks every 200 ms, so a hang is kept shortly after kHangSeconds. A start time of 0 means
    // that no input has been tried yet. The time is read once a round, so both tests judge the
    // same input.
    void Watch() {
        while (!m_done) {
            Sleep(200);
            const double started = m_started;
            if (started > 0 && Now() - started > kHangSeconds)
                Keep("hangs", "description-hang.xml");
        }
    }

    // Windows takes a plain function here, which is why the watch is reached through s_watch. Keep
    // ends the process, so the return is reached only when no watch exists.
    static LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
        if (s_watch)
            s_watch->Keep("crashes the process", "description-crash.xml");
        return EXCEPTION_CONTINUE_SEARCH;
    }

    // Called from the watching thread or from the crash filter, while the thread that runs the
    // input is stuck or broken. TerminateProcess is used because it waits for no thread and runs
    // no destructors. The abort after it is there for noreturn, as TerminateProcess is declared as
    // a function that returns.
    [[noreturn]] void Keep(const char* what, const char* file) {
        if (FILE* out = std::fopen(file, "wb")) {
            std::fwrite(m_text.load()->data(), 1, m_text.load()->size(), out);
            std::fclose(out);
        }
        std::fprintf(stderr, "  input %d %s (kept in %s)\n", m_index.load(), what, file);
        TerminateProcess(GetCurrentProcess(), 3);
        std::abort();
    }

    // One pointer for the process, so only one InputWatch may exist at a time.
    static inline InputWatch* s_watch = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER m_previousFilter = nullptr;

    std::atomic<const std::string*> m_text{nullptr};
    std::atomic<int> m_index{0};
    std::atomic<double> m_started{0.0};
    std::atomic<bool> m_done{false};
    // Has to stay the last member. Members are constructed in order of declaration, and the thread
    // reads the atomics above as soon as it starts.
    std::thread m_thread;
};

}  // namespace

void DescriptionMutationsScenario(Tally& tally) {
    // Loaded for the whole loop, not once an input.
    const HMODULE xmlReader = LoadLibraryW(L"xmllite.dll");
    // A fixed seed makes every run try the same mutations, so a reported input can be produced
    // again.
    std::mt19937 random(22);
    MemoryPort port;
    InputWatch watch;
    const std::vector<std::string> regressions = RegressionInputs();
    if (regressions.empty())
        tally.Failure("no regression inputs beside the program");
    int maps = 0;
    for (int i = 0; i < tally.Count(); ++i) {
        if (i == tally.WarmUp())
            tally.MarkSteadyState();
        tally.Iteration();
        // Regression inputs take the first numbers and draw nothing from the generator. With 5 of
        // them, input 5 is the first mutation, so the number of a given mutation moves when the
        // corpus grows.
        const std::string text = size_t(i) < regressions.size() ? regressions[size_t(i)] : Mutated(random);
        watch.Trying(text, i);
        const auto start = std::chrono::steady_clock::now();
        try {
            const genapiimpl::CXmlNodeMap map(text.data(), text.size(), port, "Mutant");
            // Counted once the map is built, whether or not its features can then be read.
            ++maps;
            UseEveryNode(*map.NodeMap());
        } catch (const GenICam::GenericException&) {
        }
        // The map is destroyed at the end of the try block, so the time covers parsing, use and
        // destruction, also when an exception cut them short.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > kInputBoundSeconds)
            tally.Failure("a mutated description took %.1f s (input %d of seed 22)", seconds, i);
    }
    tally.MarkEnd();
    std::printf("  %d of %d mutated descriptions became node maps\n", maps, tally.Count());
    if (xmlReader)
        FreeLibrary(xmlReader);
}
