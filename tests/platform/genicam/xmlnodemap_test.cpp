// The node map interpreted from a camera description, over small descriptions of our own and a
// register space in memory that counts what it is asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/genicam/xmlnodemap.h"

namespace {

using namespace GenApi;
using GenICam::AccessException;
using GenICam::GenericException;
using GenICam::InvalidArgumentException;
using GenICam::OutOfRangeException;
using GenICam::RuntimeException;

// Stands in for the device's registers. Read and Write are the map's way in and are counted once a
// call, whatever the length. Put32, Get32 and direct use of memory bypass the counters and the
// map's caches, so a test can change a register behind the map's back and then see whether the map
// notices.
class MemoryPort : public IPort {
public:
    void Read(void* buffer, int64_t address, int64_t length) override {
        ++reads;
        std::memcpy(buffer, &memory.at(size_t(address)), size_t(length));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        ++writes;
        std::memcpy(&memory.at(size_t(address)), buffer, size_t(length));
    }

    void Put32(size_t address, uint32_t value)  // big-endian, as GigE Vision registers are
    {
        // The highest byte goes to the lowest address: 640 is 0x280 and is stored as 00 00 02 80.
        // Get32 puts the bytes together in the same order.
        for (int i = 0; i < 4; ++i)
            memory[address + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    }
    uint32_t Get32(size_t address) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | memory[address + size_t(i)];
        return value;
    }

    // Starts as 4096 zero bytes, so a register that a test does not fill reads as 0. Several tests
    // rely on that.
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x1000);
    int reads = 0;
    int writes = 0;
};

// Wraps the nodes in a root element and adds the port named Device, which the registers name in
// their pPort. A description without it would leave them no way to the memory.
std::string Description(const std::string& nodes) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Test" VendorName="Quorin" xmlns="http://www.genicam.org/GenApi/Version_1_0">
  <Port Name="Device"/>)" +
           nodes + "</RegisterDescription>";
}

// A register of 4 big-endian bytes at that address.
std::string Reg(const char* kind, const char* name, const char* address, const char* access = "RW",
                const std::string& extra = "") {
    // The extra text is raw XML placed just before the closing tag, which lets a caller add
    // elements such as Cachable or pInvalidator to an otherwise standard register.
    return std::string("<") + kind + " Name=\"" + name + "\"><Address>" + address + "</Address><Length>4</Length>" +
           "<AccessMode>" + access + "</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess>" + extra +
           "</" + kind + ">";
}

// Width takes its maximum from the SensorWidth register and its other limits from constants. In
// PayloadSize, bits 16 to 23 of the pixel format are the bits per pixel: 17301505 is 0x01080001,
// giving 8, and 17825799 is 0x01100007, giving 16. So 640 by 480 comes to 307200 bytes in Mono8
// and twice that in Mono16. Mono16Allowed has no register; its value lives in the map.
const std::string kImageNodes = R"(
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><pMax>SensorWidth</pMax><Inc>8</Inc></Integer>)" +
                                Reg("IntReg", "WidthReg", "0x100") + R"(
  <Integer Name="Height"><pValue>HeightReg</pValue><Min>1</Min><Max>2000</Max></Integer>)" +
                                Reg("IntReg", "HeightReg", "0x104") + Reg("IntReg", "SensorWidth", "0x108", "RO") + R"(
  <Enumeration Name="PixelFormat">
    <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
    <EnumEntry Name="Mono16"><Value>17825799</Value><pIsAvailable>Mono16Allowed</pIsAvailable></EnumEntry>
    <pValue>PixelFormatReg</pValue>
  </Enumeration>)" + Reg("IntReg", "PixelFormatReg", "0x10c") +
                                R"(
  <Integer Name="Mono16Allowed"><Value>0</Value></Integer>
  <IntSwissKnife Name="PayloadSize">
    <pVariable Name="WIDTH">Width</pVariable><pVariable Name="HEIGHT">Height</pVariable>
    <pVariable Name="PIXELFORMAT">PixelFormat</pVariable>
    <Formula>WIDTH * HEIGHT * ((PIXELFORMAT>>16)&amp;0xFF) / 8</Formula>
  </IntSwissKnife>
)";

class XmlNodeMap : public ::testing::Test {
protected:
    // Builds a new map over the same port, so memory and counters carry over between loads, while
    // node pointers from the earlier map must not be used any more. The XML text is gone when this
    // returns, so the map has to be complete without it. If the constructor throws, the earlier
    // map stays in place.
    void Load(const std::string& nodes, const char* supplement = nullptr) {
        const std::string xml = Description(nodes);
        map = std::make_unique<genapiimpl::CXmlNodeMap>(xml.data(), xml.size(), port, "Test", supplement);
    }
    INode* Node(const char* name) { return map->NodeMap()->GetNode(name); }

    // Declared before the map because the map refers to it: members are destroyed in reverse
    // order, so the map goes first.
    MemoryPort port;
    std::unique_ptr<genapiimpl::CXmlNodeMap> map;
};

TEST_F(XmlNodeMap, IntegersReadAndWriteBigEndianRegistersWithTheirRanges) {
    port.Put32(0x100, 640);
    port.Put32(0x104, 480);
    port.Put32(0x108, 1280);
    port.Put32(0x10c, 17301505);
    Load(kImageNodes);

    CIntegerPtr width = Node("Width");
    EXPECT_EQ(width->GetValue(), 640);
    EXPECT_EQ(width->GetMin(), 16);
    // Not a constant of the description but the present content of the SensorWidth register at
    // 0x108.
    EXPECT_EQ(width->GetMax(), 1280);
    EXPECT_EQ(width->GetInc(), 8);
    EXPECT_EQ(width->GetAccessMode(), RW);
    width->SetValue(1024);
    EXPECT_EQ(port.Get32(0x100), 1024u);
    EXPECT_EQ(width->GetValue(), 1024);

    // A refused write must fail before anything is sent, so the count has to stay the same across
    // both attempts. 1288 is on the increment (16 + 159 * 8) and breaks only the maximum; 20 is
    // within the range and breaks only the increment.
    const int writes = port.writes;
    EXPECT_THROW(width->SetValue(1288), OutOfRangeException);
    EXPECT_THROW(width->SetValue(20), OutOfRangeException);  // off the increment
    EXPECT_EQ(port.writes, writes);
    // Without verification the same 20 goes through to the register.
    width->SetValue(20, false);
    EXPECT_EQ(port.Get32(0x100), 20u);

    CIntegerPtr sensor = Node("SensorWidth");
    EXPECT_EQ(sensor->GetAccessMode(), RO);
    EXPECT_THROW(sensor->SetValue(1), AccessException);
    // The range of a bare register is what its bytes hold.
    EXPECT_EQ(sensor->GetMin(), 0);
    EXPECT_EQ(sensor->GetMax(), 0xFFFFFFFF);
}

TEST_F(XmlNodeMap, ComputedNodesFollowTheirInputsWithoutInvalidation) {
    port.Put32(0x100, 640);
    port.Put32(0x104, 480);
    port.Put32(0x108, 1280);
    port.Put32(0x10c, 17301505);
    Load(kImageNodes);

    CIntegerPtr payload = Node("PayloadSize");
    // The format is Mono8 with 8 bits per pixel, so the factor of 8 / 8 drops out of the formula.
    EXPECT_EQ(payload->GetValue(), 640 * 480);
    EXPECT_EQ(payload->GetAccessMode(), RO);
    // Written through the map, so the dependent formula must see the new width with no call to
    // InvalidateNodes.
    CIntegerPtr(Node("Width"))->SetValue(320);
    EXPECT_EQ(payload->GetValue(), 320 * 480);

    // An entry whose pIsAvailable says no is listed but cannot be chosen, until it says yes.
    CEnumerationPtr format = Node("PixelFormat");
    StringList_t symbolics;
    format->GetSymbolics(symbolics);
    EXPECT_EQ(symbolics, (StringList_t{"Mono8"}));
    NodeList_t entries;
    format->GetEntries(entries);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_THROW(format->FromString("Mono16"), AccessException);
    // Opens the entry by changing the node its pIsAvailable points to. The same write of Mono16
    // that just failed then succeeds.
    CIntegerPtr(Node("Mono16Allowed"))->SetValue(1);
    format->FromString("Mono16");
    EXPECT_EQ(port.Get32(0x10c), 17825799u);
    // Mono16 has 16 bits per pixel, so the size doubles: 320 * 480 * 16 / 8.
    EXPECT_EQ(payload->GetValue(), 320 * 480 * 2);
    EXPECT_EQ(format->GetCurrentEntry()->GetSymbolic(), "Mono16");
    // An entry is also a node of its own, found under the prefix EnumEntry_, the enumeration's
    // name and the entry's name.
    EXPECT_EQ(CEnumEntryPtr(Node("EnumEntry_PixelFormat_Mono8"))->GetValue(), 17301505);

    EXPECT_THROW(format->FromString("Mono12"), InvalidArgumentException);
    EXPECT_THROW(format->SetIntValue(7), InvalidArgumentException);
    port.Put32(0x10c, 7);  // the camera stands on a value that is no entry
    // Put32 went past the map, which would otherwise still answer from the value it wrote for
    // Mono16.
    map->NodeMap()->InvalidateNodes();
    EXPECT_THROW(format->ToString(), OutOfRangeException);
}

// Makes a formula fit to stand as XML element text; without it, operators such as << and && would
// be read as markup. It walks the input once, so the ampersands it adds are not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

TEST_F(XmlNodeMap, FormulasKnowTheOperatorsFunctionsAndTheirPrecedence) {
    struct Case {
        const char* formula;
        double value;     // SwissKnife
        int64_t integer;  // IntSwissKnife: integer division
    };
    // Several rows give another result if the grouping changes. Powers group from the right: 2 **
    // (3 ** 2) is 512, where the other way round gives 64. & binds tighter than ^: 0x30 ^ 0x0F is
    // 0x3F, where the reverse gives 0x30. A single = compares. The two result columns part
    // wherever a fraction appears: 7 / 2 is 3.5 for one node and 3 for the other.
    const Case cases[] = {
        {"1 + 2 * 3", 7, 7},
        {"(1 + 2) * 3", 9, 9},
        {"7 / 2", 3.5, 3},
        {"7 % 4", 3, 3},
        {"2 ** 3 ** 2", 512, 512},
        {"0x10 | 0x01", 17, 17},
        {"0xF0 & 0x3C ^ 0x0F", 0x3F, 0x3F},
        {"1 << 4 >> 2", 4, 4},
        {"~0 & 0xFF", 255, 255},
        {"3 > 2 && 2 >= 2 && 1 < 2 && 1 <= 1", 1, 1},
        {"1 = 1 || 0", 1, 1},
        {"1 <> 1", 0, 0},
        {"!0 + !5", 1, 1},
        {"X > 3 ? X * 2 : 0 - X", 10, 10},
        {"0 ? 1 : 0 ? 2 : 3", 3, 3},
        {"ABS(-3) + SGN(-8) + NEG(1)", 1, 1},
        {"TRUNC(2.7) + FLOOR(-1.5) + CEIL(1.2)", 2, 2},
        {"ROUND(2.345, 2)", 2.35, 2},
        {"SQRT(16) + EXP(0) + LN(1) + LG(100)", 7, 7},
        {"COS(0) + SIN(0) + TAN(0) + ATAN(0) + ASIN(0) + ACOS(1)", 1, 1},
        {"1.5e3 + .5", 1500.5, 1500},
        {"0xFFFFFFFFFFFF + 1", 281474976710656.0, 0x1000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::string formula = Escaped(c.formula);
        // The same formula goes into a floating and an integer node, each with X bound to Width,
        // which is 5. So X > 3 ? X * 2 : 0 - X takes its first branch and gives 10.
        Load(R"(<Integer Name="Width"><Value>5</Value></Integer>
            <SwissKnife Name="F"><pVariable Name="X">Width</pVariable><Formula>)" +
             formula + R"(</Formula></SwissKnife>
            <IntSwissKnife Name="I"><pVariable Name="X">Width</pVariable><Formula>)" +
             formula + R"(</Formula></IntSwissKnife>)");
        // The floating result gets a small tolerance, as the functions and decimal fractions need
        // not come out exact; the integer result must match exactly.
        EXPECT_NEAR(CFloatPtr(Node("F"))->GetValue(), c.value, 1e-9);
        EXPECT_EQ(CIntegerPtr(Node("I"))->GetValue(), c.integer);
    }
}

TEST_F(XmlNodeMap, RegistersAreCachedUntilAWriteOrAnInvalidatorMakesThemStale) {
    // Width and LowHalf lie over the same four bytes at 0x100. In this big-endian register bit 31
    // is the lowest, so LSB 31 to MSB 16 is the low half of the value: 0x00070003 gives 3.
    Load(Reg("IntReg", "Width", "0x100") + Reg("IntReg", "Polled", "0x104", "RO", "<Cachable>NoCache</Cachable>") +
         Reg("IntReg", "Status", "0x108", "RO", "<pInvalidator>Width</pInvalidator>") +
         Reg("IntReg", "Around", "0x10c", "RW", "<Cachable>WriteAround</Cachable>") +
         R"(<MaskedIntReg Name="LowHalf"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode>
              <pPort>Device</pPort><Endianess>BigEndian</Endianess><LSB>31</LSB><MSB>16</MSB></MaskedIntReg>)");
    CIntegerPtr width = Node("Width"), polled = Node("Polled"), status = Node("Status"), around = Node("Around"),
                low = Node("LowHalf");

    // Returns how many port reads the given call causes. Taking the difference keeps earlier reads
    // out of the figure, so the checks do not depend on each other's counts.
    auto readsOf = [&](auto read) {
        const int before = port.reads;
        read();
        return port.reads - before;
    };
    // The first read fills the cache, the second is answered from it, and the third is told to
    // ignore it and asks the device again.
    EXPECT_EQ(readsOf([&] { width->GetValue(); }), 1);
    EXPECT_EQ(readsOf([&] { width->GetValue(); }), 0);
    EXPECT_EQ(readsOf([&] { width->GetValue(false, true); }), 1);  // IgnoreCache
    // NoCache means that two reads in a row cost two accesses.
    EXPECT_EQ(readsOf([&] {
                  polled->GetValue();
                  polled->GetValue();
              }),
              2);

    // Write-through: the written value is known without asking the device again.
    width->SetValue(0x12345678);
    EXPECT_EQ(readsOf([&] { EXPECT_EQ(width->GetValue(), 0x12345678); }), 0);
    // WriteAround sends the value to the device without keeping it, so unlike Width the next read
    // has to fetch it.
    around->SetValue(5);
    EXPECT_EQ(readsOf([&] { EXPECT_EQ(around->GetValue(), 5); }), 1);

    // The device changes Status when Width is written: the invalidator drops its cache.
    status->GetValue();
    port.Put32(0x108, 9);
    // The device already holds 9, but nothing has told the map, so the cached 0 is still the right
    // answer here. The write to Width on the next line is what makes Status stale.
    EXPECT_EQ(status->GetValue(), 0);
    width->SetValue(1);
    EXPECT_EQ(status->GetValue(), 9);

    // Overlapping registers: a write of one makes the other read its bytes again.
    EXPECT_EQ(low->GetValue(), 1);
    width->SetValue(0x00070003);
    EXPECT_EQ(low->GetValue(), 3);
    // Writing a masked register has to merge its bits into the whole word: 0x00070003 becomes
    // 0x0007BEEF. A plain write of the four bytes would wipe out the 7.
    low->SetValue(0xBEEF);
    EXPECT_EQ(port.Get32(0x100), 0x0007BEEFu);  // the other bits stay
    EXPECT_EQ(width->GetValue(), 0x0007BEEF);

    // A client's invalidation, or the map's.
    port.Put32(0x100, 42);
    EXPECT_EQ(width->GetValue(), 0x0007BEEF);
    // Invalidating one node is enough for its own register; InvalidateNodes below does the same
    // for the whole map.
    width->GetNode()->InvalidateNode();
    EXPECT_EQ(width->GetValue(), 42);
    port.Put32(0x100, 43);
    map->NodeMap()->InvalidateNodes();
    EXPECT_EQ(width->GetValue(), 43);
}

TEST_F(XmlNodeMap, SelectorsChooseTheRegisterAndDropWhatTheySelect) {
    // TriggerMode is one register per selector entry (pIndex); Gain is one register that the
    // device switches with the selector (pSelected).
    Load(R"(<Enumeration Name="TriggerSelector"><EnumEntry Name="FrameStart"><Value>0</Value></EnumEntry>
              <EnumEntry Name="AcquisitionStart"><Value>1</Value></EnumEntry><pValue>SelectorValue</pValue>
              <pSelected>TriggerMode</pSelected></Enumeration>
            <Integer Name="SelectorValue"><Value>0</Value></Integer>
            <IntReg Name="TriggerMode"><Address>0x300</Address><pIndex Offset="0x20">SelectorValue</pIndex>
              <Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
            <Enumeration Name="GainSelector"><EnumEntry Name="Red"><Value>0</Value></EnumEntry>
              <EnumEntry Name="Blue"><Value>1</Value></EnumEntry><pValue>GainSelectorReg</pValue>
              <pSelected>Gain</pSelected></Enumeration>)" +
         Reg("IntReg", "GainSelectorReg", "0x400") + R"(<Integer Name="Gain"><pValue>GainReg</pValue></Integer>)" +
         Reg("IntReg", "GainReg", "0x404"));

    CEnumerationPtr trigger = Node("TriggerSelector");
    CIntegerPtr mode = Node("TriggerMode");
    // The selector value is 0, so the address is 0x300 + 0 * 0x20 and the 1 lands at 0x300. After
    // the switch to AcquisitionStart the address is 0x300 + 1 * 0x20, which is 0x320.
    mode->SetValue(1);
    trigger->FromString("AcquisitionStart");
    // The register at 0x320 is still zero. A value cached for the first address and given out for
    // the second would show up here as 1.
    EXPECT_EQ(mode->GetValue(), 0);
    mode->SetValue(7);
    EXPECT_EQ(port.Get32(0x320), 7u);
    EXPECT_EQ(port.Get32(0x300), 1u);
    trigger->FromString("FrameStart");
    EXPECT_EQ(mode->GetValue(), 1);

    CIntegerPtr gain = Node("Gain");
    // This read is needed to fill the cache with 0. Without it the later 33 would prove nothing
    // about the selector dropping what it selects.
    EXPECT_EQ(gain->GetValue(), 0);
    port.Put32(0x404, 33);  // what the device shows for Blue
    // pSelected names Gain, but the cached bytes belong to GainReg behind it, so the drop has to
    // reach through to that register.
    CEnumerationPtr(Node("GainSelector"))->FromString("Blue");
    EXPECT_EQ(gain->GetValue(), 33);
}

TEST_F(XmlNodeMap, ConvertersMapValuesBothWaysAndConvertTheirLimits) {
    port.Put32(0x138, 40000);
    // FormulaTo turns the client's value, FROM, into the value of the node behind; FormulaFrom
    // turns that node's value, TO, back. A period of 40000 therefore reads as 1000000 / 40000 =
    // 25, and writing 50 stores 20000.
    Load(R"(<Float Name="AcquisitionFrameRate"><pValue>RateConverter</pValue><Unit>Hz</Unit></Float>
            <Converter Name="RateConverter"><FormulaTo>(1000000 / FROM)</FormulaTo>
              <FormulaFrom>(1000000 / TO)</FormulaFrom><pValue>FramePeriod</pValue></Converter>
            <Integer Name="FramePeriod"><pValue>FramePeriodReg</pValue><Min>1000</Min><Max>10000000</Max></Integer>)" +
         Reg("IntReg", "FramePeriodReg", "0x138") +
         R"(<IntConverter Name="GainRaw"><pVariable Name="K">Ten</pVariable><FormulaTo>FROM / K</FormulaTo>
              <FormulaFrom>TO * K</FormulaFrom><pValue>Gain</pValue></IntConverter>
            <Integer Name="Ten"><Value>10</Value></Integer>
            <Integer Name="Gain"><Value>3</Value><Min>0</Min><Max>20</Max></Integer>)");

    CFloatPtr rate = Node("AcquisitionFrameRate");
    EXPECT_DOUBLE_EQ(rate->GetValue(), 25.0);
    EXPECT_EQ(rate->GetUnit(), "Hz");
    // The period's limits, turned over by the decreasing formula.
    EXPECT_DOUBLE_EQ(rate->GetMin(), 0.1);
    // The largest rate comes from the smallest period: 1000000 / 1000 is 1000, while the largest
    // period, 10000000, gives the minimum of 0.1. Converting the limits without swapping them
    // would turn the range upside down.
    EXPECT_DOUBLE_EQ(rate->GetMax(), 1000.0);
    rate->SetValue(50.0);
    EXPECT_EQ(port.Get32(0x138), 20000u);
    // 2000 Hz would need a period of 500, below the minimum of 1000.
    EXPECT_THROW(rate->SetValue(2000.0), OutOfRangeException);
    EXPECT_EQ(rate->ToString(), "50");

    CIntegerPtr gainRaw = Node("GainRaw");
    EXPECT_EQ(gainRaw->GetValue(), 30);
    // The converter has no limits of its own; this is Gain's maximum of 20 times K, which is 10.
    // Here the formula increases, so the limits keep their order.
    EXPECT_EQ(gainRaw->GetMax(), 200);
    gainRaw->SetValue(120);
    EXPECT_EQ(CIntegerPtr(Node("Gain"))->GetValue(), 12);
}

TEST_F(XmlNodeMap, OtherKindsBooleanCommandStringFloatAndStructEntries) {
    // 123 is the boolean's OffValue, so it starts as false although the register is not zero.
    port.Put32(0x1f0, 123);
    port.memory[0x500] = 0x40;  // 3.0f little-endian: 00 00 40 40
    port.memory[0x501] = 0x40;
    port.memory[0x502] = 0x00;
    port.memory[0x503] = 0x00;
    // A string ends at its first zero byte, not at the register's length, so the text after Fake
    // must not show when it is read.
    std::memcpy(&port.memory[0x200], "Fake\0garbage", 12);
    // The StructReg has no name of its own. Its address, length, access mode, port and byte order
    // serve its entries Low and Flag, which are looked up as separate nodes.
    Load(
        R"(<Boolean Name="TestBoolean"><pValue>TestRegister</pValue><OnValue>321</OnValue><OffValue>123</OffValue></Boolean>)" +
        Reg("IntReg", "TestRegister", "0x1f0") +
        R"(<Command Name="AcquisitionStart"><pValue>CommandReg</pValue><CommandValue>1</CommandValue></Command>)" +
        Reg("IntReg", "CommandReg", "0x124", "WO") +
        R"(<StringReg Name="DeviceModelName"><Address>0x200</Address><Length>16</Length><AccessMode>RW</AccessMode>
              <pPort>Device</pPort></StringReg>
            <FloatReg Name="Temperature"><Address>0x500</Address><Length>4</Length><AccessMode>RO</AccessMode>
              <pPort>Device</pPort><Endianess>BigEndian</Endianess></FloatReg>
            <StructReg Comment="Packed"><Address>0x600</Address><Length>4</Length><AccessMode>RW</AccessMode>
              <pPort>Device</pPort><Endianess>LittleEndian</Endianess>
              <StructEntry Name="Low"><LSB>0</LSB><MSB>7</MSB><Sign>Signed</Sign></StructEntry>
              <StructEntry Name="Flag"><Bit>31</Bit></StructEntry>
            </StructReg>)");

    CBooleanPtr flag = Node("TestBoolean");
    EXPECT_FALSE(flag->GetValue());
    flag->SetValue(true);
    EXPECT_EQ(port.Get32(0x1f0), 321u);
    // 5 is neither the OnValue nor the OffValue, so a verified read has no truth value to give.
    port.Put32(0x1f0, 5);
    map->NodeMap()->InvalidateNodes();
    EXPECT_THROW(flag->GetValue(true), OutOfRangeException);

    CCommandPtr start = Node("AcquisitionStart");
    // The command takes its mode from the write-only register behind it. There is nothing to read
    // back, and IsDone still answers true after Execute.
    EXPECT_EQ(start->GetAccessMode(), WO);
    start->Execute();
    EXPECT_EQ(port.Get32(0x124), 1u);
    EXPECT_TRUE(start->IsDone());

    CStringPtr model = Node("DeviceModelName");
    EXPECT_EQ(model->GetValue(), "Fake");
    EXPECT_EQ(model->GetMaxLength(), 16);
    model->SetValue("Other");
    // Byte 5 held the g of the old content, so this also shows that a zero is written after the
    // five letters. Otherwise the text would run on into what was there.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&port.memory[0x200])), "Other");
    EXPECT_THROW(model->SetValue("far longer than sixteen"), OutOfRangeException);
    EXPECT_EQ(model->GetNode()->GetPrincipalInterfaceType(), intfIString);

    EXPECT_DOUBLE_EQ(CFloatPtr(Node("Temperature"))->GetValue(), 3.0);

    CIntegerPtr low = Node("Low"), top = Node("Flag");
    // Nothing of this register has been read yet, so no invalidation is needed. Bits 0 to 7 are
    // the first byte of a little-endian word, and 0xFE taken as signed 8 bits is -2.
    port.memory[0x600] = 0xFE;
    EXPECT_EQ(low->GetValue(), -2);
    EXPECT_EQ(low->GetMin(), -128);
    top->SetValue(1);
    // Bit 31 is the top bit of the last byte in little-endian order. The first byte has to keep
    // its 0xFE, since the two entries share the word.
    EXPECT_EQ(port.memory[0x603], 0x80);
    EXPECT_EQ(port.memory[0x600], 0xFE);
}

TEST_F(XmlNodeMap, AvailabilityLockAndImplementationShapeTheAccessMode) {
    Load(R"(<Integer Name="Width"><Value>8</Value><pIsLocked>Locked</pIsLocked></Integer>
            <Integer Name="Locked"><Value>0</Value></Integer>
            <Integer Name="Gain"><Value>1</Value><pIsAvailable>Auto</pIsAvailable></Integer>
            <Boolean Name="Auto"><Value>1</Value></Boolean>
            <Integer Name="Binning"><Value>1</Value><pIsImplemented>Zero</pIsImplemented></Integer>
            <Integer Name="Zero"><Value>0</Value></Integer>
            <Integer Name="ReadOnly"><Value>1</Value><AccessMode>RO</AccessMode></Integer>)");
    CIntegerPtr width = Node("Width"), gain = Node("Gain");
    EXPECT_EQ(width->GetAccessMode(), RW);
    // A lock takes away writing only: Width goes from RW to RO and can still be read. A node that
    // is not available, as Gain becomes below, cannot be read either.
    CIntegerPtr(Node("Locked"))->SetValue(1);
    EXPECT_EQ(width->GetAccessMode(), RO);
    EXPECT_THROW(width->SetValue(16), AccessException);

    EXPECT_EQ(gain->GetAccessMode(), RW);
    CBooleanPtr(Node("Auto"))->SetValue(false);
    EXPECT_EQ(gain->GetAccessMode(), NA);
    EXPECT_THROW(gain->GetValue(), AccessException);
    // Binning's pIsImplemented leads to a zero, which gives NI and not merely NA.
    EXPECT_EQ(Node("Binning")->GetAccessMode(), NI);
    EXPECT_EQ(Node("ReadOnly")->GetAccessMode(), RO);

    // A client's imposition counts on top, and RW lifts it again.
    Node("Width")->ImposeAccessMode(NI);
    EXPECT_EQ(width->GetAccessMode(), NI);
    Node("Width")->ImposeAccessMode(RW);
    // Lifting the imposition brings back the node's own mode. That is RO and not RW, because
    // Locked is still 1.
    EXPECT_EQ(width->GetAccessMode(), RO);
}

TEST_F(XmlNodeMap, CategoriesGroupsTextsAndTheSupplement) {
    // The second text is the supplement. Its Width clashes with the camera's, its first Alias and
    // its Orphan point to a node that does not exist, and its second Alias reaches Width by way of
    // WidthAlias.
    Load(R"(<Category Name="Root"><pFeature>ImageFormatControl</pFeature></Category>
            <Group Comment="Image"><Category Name="ImageFormatControl"><pFeature>Width</pFeature></Category></Group>
            <Integer Name="Width"><DisplayName>Image Width</DisplayName><ToolTip>Pixels a line</ToolTip>
              <Visibility>Expert</Visibility><Value>8</Value></Integer>
            <Integer Name="Hidden"><Value>1</Value></Integer>)",
         R"(<RegisterDescription><Integer Name="Width"><Value>99</Value></Integer>
              <Integer Name="Alias"><pValue>Nowhere</pValue></Integer>
              <Integer Name="Alias"><pValue>WidthAlias</pValue></Integer>
              <Integer Name="WidthAlias"><pValue>Width</pValue></Integer>
              <Integer Name="Orphan"><pValue>Nowhere</pValue></Integer></RegisterDescription>)");

    NodeList_t features;
    CCategoryPtr(Node("ImageFormatControl"))->GetFeatures(features);
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0], Node("Width"));
    // A node counts as a feature when some category lists it. Root lists this one but is listed by
    // none, and Hidden is in no category at all.
    EXPECT_TRUE(Node("ImageFormatControl")->IsFeature());
    EXPECT_FALSE(Node("Root")->IsFeature());
    EXPECT_TRUE(Node("Width")->IsFeature());
    EXPECT_FALSE(Node("Hidden")->IsFeature());
    EXPECT_EQ(Node("Width")->GetDisplayName(), "Image Width");
    EXPECT_EQ(Node("Width")->GetToolTip(), "Pixels a line");
    EXPECT_EQ(Node("Width")->GetVisibility(), Expert);
    // Without a DisplayName the node's own name is shown.
    EXPECT_EQ(Node("Hidden")->GetDisplayName(), "Hidden");
    EXPECT_NE(Node("ImageFormatControl"), nullptr);

    // The supplement adds what is missing and can stand, and leaves what the camera has.
    EXPECT_EQ(CIntegerPtr(Node("Width"))->GetValue(), 8);
    // The write goes from Alias to WidthAlias to Width, so the second definition of Alias was
    // taken after the first could not stand.
    CIntegerPtr(Node("Alias"))->SetValue(24);
    EXPECT_EQ(CIntegerPtr(Node("Width"))->GetValue(), 24);
    // A supplement node with a missing target is left out quietly, whereas the same fault in the
    // camera's own description makes the load fail.
    EXPECT_EQ(Node("Orphan"), nullptr);
}

TEST_F(XmlNodeMap, FaultsOfTheDescriptionAreReportedNotFollowed) {
    struct Case {
        const char* what;
        std::string nodes;
    };
    // Each of these is found while the map is being built, so the constructor throws and no node
    // of the description can be used.
    const Case cases[] = {
        {"a missing node", R"(<Integer Name="Width"><pValue>Nowhere</pValue></Integer>)"},
        {"a bad formula", R"(<IntSwissKnife Name="Width"><Formula>1 + (2</Formula></IntSwissKnife>)"},
        {"an unknown variable", R"(<IntSwissKnife Name="Width"><Formula>X + 1</Formula></IntSwissKnife>)"},
        {"a name used twice", R"(<Integer Name="Width"/><Integer Name="Width"/>)"},
        {"a register without length", R"(<IntReg Name="Width"><Address>0</Address><pPort>Device</pPort></IntReg>)"},
        {"broken XML", R"(<Integer Name="Width"><Value>1</Integer>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Load(c.nodes), RuntimeException);
    }

    // Found on use: references that form a cycle, a register length no camera has, division by zero.
    Load(
        R"(<Integer Name="Width"><pValue>Height</pValue></Integer><Integer Name="Height"><pValue>Width</pValue></Integer>
            <IntReg Name="Huge"><Address>0</Address><Length>0x7FFFFFFF</Length><pPort>Device</pPort></IntReg>
            <IntSwissKnife Name="Ratio"><pVariable Name="H">Zero</pVariable><Formula>1 / H</Formula></IntSwissKnife>
            <Integer Name="Zero"><Value>0</Value></Integer>)");
    EXPECT_THROW(CIntegerPtr(Node("Width"))->GetValue(), RuntimeException);
    EXPECT_THROW(CIntegerPtr(Node("Huge"))->GetValue(), RuntimeException);
    // The huge length is refused before the port is asked, so no read of that size reaches the
    // memory. The cycle above ends without a read as well.
    EXPECT_EQ(port.reads, 0);
    EXPECT_THROW(CIntegerPtr(Node("Ratio"))->GetValue(), RuntimeException);
}

std::string Repeated(const std::string& piece, size_t count) {
    std::string text;
    // Some pieces are repeated up to two million times, so the space is taken once in advance.
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The text of what `attempt` throws; empty when it throws nothing.
template <class Attempt>
std::string FaultOf(Attempt&& attempt) {
    // Only the library's own exceptions are turned into text. Anything else passes through and
    // fails the test, since it would not be one of the clear errors.
    try {
        attempt();
    } catch (const GenericException& e) {
        return e.GetDescription();
    }
    return "";
}

// Descriptions a hostile or broken camera could carry: each ends in its clear error, within the
// bounds of formula length, nesting and work, and a good description works after all of them.
TEST_F(XmlNodeMap, HostileDescriptionsEndInTheirClearErrorWithinTheirBounds) {
    // Puts the formula into PayloadSize, with its variable W bound to a node of the same name that
    // holds 3.
    const auto knife = [](const std::string& formula) {
        return R"(<Integer Name="W"><Value>3</Value></Integer>
            <IntSwissKnife Name="PayloadSize"><pVariable Name="W">W</pVariable><Formula>)" +
               formula + "</Formula></IntSwissKnife>";
    };
    // Each node reads the next one twice: 2^24 reads without a bound on the work of one access.
    std::string twiceEach;
    // K0 to K23 each add the next node to itself and K24 holds 1, so Kn is worth 2 to the power 24
    // - n. The description is small; it is the evaluation that doubles at each level.
    for (int i = 0; i < 24; ++i)
        twiceEach += "<IntSwissKnife Name=\"K" + std::to_string(i) + "\"><pVariable Name=\"A\">K" +
                     std::to_string(i + 1) + "</pVariable><Formula>A + A</Formula></IntSwissKnife>";
    twiceEach += R"(<Integer Name="K24"><Value>1</Value></Integer>)";
    // The same through pMax: reading the range of each reads the next one's range twice.
    std::string rangeTwice;
    for (int i = 0; i < 24; ++i)
        rangeTwice += "<IntConverter Name=\"C" + std::to_string(i) + "\"><FormulaTo>FROM</FormulaTo>" +
                      "<FormulaFrom>TO</FormulaFrom><pValue>C" + std::to_string(i + 1) + "</pValue></IntConverter>";
    rangeTwice += R"(<Integer Name="C24"><Value>1</Value><Min>0</Min><Max>9</Max></Integer>)";

    struct Case {
        const char* what;
        std::string nodes;
        const char* feature;  // read once the map is built, with its range
        const char* fault;    // in the text of what loading or reading throws
    };
    // The size of a case decides which bound it meets. 1000 minus signs fit into 65536 characters
    // but pass 256 levels, while 400 000 are refused for their length before nesting matters.
    // Choices and powers nest like parentheses, so 300 of them are too many even in a short
    // formula.
    const Case cases[] = {
        {"2000 parentheses", knife(Repeated("(", 2000) + "W" + Repeated(")", 2000)), "PayloadSize",
         "the camera's description is not usable: the formula of PayloadSize nests too deep (more than 256 levels)"},
        {"1000 unary minus signs", knife(Repeated("-", 1000) + "W"), "PayloadSize", "nests too deep"},
        {"400 000 unary minus signs", knife(Repeated("-", 400000) + "W"), "PayloadSize",
         "the formula of PayloadSize is longer than 65536 characters"},
        {"a chain of 400 000 terms", knife("W" + Repeated("+W", 399999)), "PayloadSize", "is longer than"},
        {"2 million terms", knife("W" + Repeated("+1", 2000000)), "PayloadSize", "is longer than"},
        {"100 000 nested choices", knife(Repeated("W?", 100000) + "1" + Repeated(":0", 100000)), "PayloadSize",
         "is longer than"},
        {"300 nested choices", knife(Repeated("W?", 300) + "1" + Repeated(":0", 300)), "PayloadSize", "nests too deep"},
        {"300 powers", knife("W" + Repeated("**W", 300)), "PayloadSize", "nests too deep"},
        {"a hexadecimal number beyond 64 bits", knife("0x10000000000000000"), "PayloadSize", "beyond 64 bits"},
        {"the root of a negative number", knife("SQRT(0-W)"), "PayloadSize",
         "the camera's description is not usable: the formula of PayloadSize gives no number"},
        {"each node reading the next twice", twiceEach, "K0",
         "the camera's description is not usable: using K0 takes more work than 100000 node reads"},
        {"each range reading the next twice", rangeTwice, "C0", "using C0 takes more work"},
        {"an empty feature of a category", R"(<Category Name="Root"><pFeature></pFeature></Category>)", "W",
         "the camera's description is not usable: node 'Root': an empty <pFeature>"},
        {"elements 100 000 deep", Repeated("<Group>", 100000) + Repeated("</Group>", 100000), "W",
         "the camera's description is not usable: elements nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading and reading are tried together because the faults appear at different times: a
        // formula that is too deep or too long stops the map from being built, while the doubling
        // chains show only on use. When the load throws, the feature is never looked up.
        const std::string fault = FaultOf([&] {
            Load(c.nodes);
            const CIntegerPtr feature(Node(c.feature));
            feature->GetValue();
            feature->GetMax();
        });
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }

    // Documents that end early, as a description read in part does, or hold a zero byte: Wine's
    // XML reader would wait for their end for ever (found by the stress program's description loop).
    const std::string whole = Description(kImageNodes);
    std::string withZero = whole;
    // Overwrites one character inside an address. The length stays the same and is passed along
    // with the data, so the text does not simply end at the zero.
    withZero[whole.find("0x100")] = '\0';
    // Cutting 12 characters leaves the root's closing tag incomplete. The second document stops
    // inside a CDATA section just after it has been opened.
    const std::pair<std::string, const char*> broken[] = {
        {whole.substr(0, whole.size() - 12), "the document ends before its root element does"},
        {whole.substr(0, whole.find("<Formula>")) + "<Formula><![CDATA[W",
         "a CDATA section, comment or processing instruction without its end"},
        {withZero, "a control character that XML does not allow"},
    };
    for (const auto& [text, reason] : broken) {
        SCOPED_TRACE(reason);
        // The map is built directly and not through Load, which would wrap the broken text into a
        // complete document. The object is temporary, as only the exception matters.
        const std::string fault = FaultOf([&] { genapiimpl::CXmlNodeMap(text.data(), text.size(), port, "Test"); });
        // The message has to begin with this text; in the table above it only had to contain it.
        EXPECT_EQ(fault.find(std::string("the camera's description is not usable: ") + reason), 0u) << fault;
    }

    // A spent budget is the one access's: the next access of the same map has its own.
    Load(twiceEach);
    EXPECT_THROW(CIntegerPtr(Node("K0"))->GetValue(), RuntimeException);
    // K20 is four doublings above K24, so it is 16 and needs few reads. It would fail if the work
    // used up by K0 were still counted.
    EXPECT_EQ(CIntegerPtr(Node("K20"))->GetValue(), 16);

    // A node that is available only when it is itself: not available, found in a bounded number
    // of steps (the mode is no longer evaluated twice a level).
    Load(R"(<Integer Name="Loop"><Value>1</Value><pIsAvailable>Loop</pIsAvailable></Integer>)");
    EXPECT_EQ(Node("Loop")->GetAccessMode(), NA);
    EXPECT_THROW(CIntegerPtr(Node("Loop"))->GetValue(), AccessException);

    Load(kImageNodes);
    // Registers are read on use and not while loading, so filling them after the load is early
    // enough. SensorWidth stays 0, which does not matter because an unverified read checks no
    // range.
    port.Put32(0x100, 640);
    port.Put32(0x104, 480);
    port.Put32(0x10c, 17301505);
    EXPECT_EQ(CIntegerPtr(Node("PayloadSize"))->GetValue(), 640 * 480);
}

// What a formula may compute without undefined behaviour, and what it may be within its bounds.
TEST_F(XmlNodeMap, FormulaArithmeticIsDefinedAndLongFormulasRunWithoutRecursion) {
    struct Case {
        std::string formula;
        double value;     // SwissKnife
        int64_t integer;  // IntSwissKnife
    };
    // Powers and literals too large for an integer stop at INT64_MAX, and so 0 - 2**200 is
    // -INT64_MAX and not INT64_MIN. Sums and products wrap instead: 0x7FFFFFFFFFFFFFFF * 2 gives
    // -2. INT64_MIN divided by -1 has no 64-bit result and comes out as INT64_MIN again. The
    // longest chain of X has 32767 terms of 5 in 65533 characters, just within the length limit.
    const Case cases[] = {
        {"2**200", std::pow(2.0, 200), INT64_MAX},
        {"0-2**200", -std::pow(2.0, 200), -INT64_MAX},  // 0 minus the saturated power
        {"1e999", INFINITY, INT64_MAX},
        {"0-1e999", -INFINITY, -INT64_MAX},
        {"0x7FFFFFFFFFFFFFFF + 1", 9223372036854775808.0, INT64_MIN},  // integers wrap
        {"0x7FFFFFFFFFFFFFFF * 2", 18446744073709551614.0, -2},
        {"0-0x7FFFFFFFFFFFFFFF-2", -9223372036854775809.0, INT64_MAX},
        {"(0-0x7FFFFFFFFFFFFFFF-1) / (0-1)", 9223372036854775808.0, INT64_MIN},
        {"18446744073709551615", 18446744073709551615.0, -1},
        {"1e-999", 0, 0},
        {"0 && 1 / 0 || 1", 1, 1},  // the unneeded operand is not evaluated
        {"1 || 1 / 0", 1, 1},
        {"1 ? 7 : 1 / 0", 7, 7},
        // At the bounds: 32 767 terms within the length, 255 levels of parentheses.
        {"X" + Repeated("+X", 32766), 5 * 32767.0, 5 * 32767},
        {"1" + Repeated("+1", 32767), 32768, 32768},
        {Repeated("(", 250) + "X" + Repeated(")", 250), 5, 5},
    };
    for (const Case& c : cases) {
        // Only the start of the formula goes into the trace, as the longest ones run to more than
        // 65 000 characters.
        SCOPED_TRACE(c.formula.substr(0, 40));
        Load(R"(<Integer Name="Width"><Value>5</Value></Integer>
            <SwissKnife Name="F"><pVariable Name="X">Width</pVariable><Formula>)" +
             c.formula + R"(</Formula></SwissKnife>
            <IntSwissKnife Name="I"><pVariable Name="X">Width</pVariable><Formula>)" +
             c.formula + R"(</Formula></IntSwissKnife>)");
        // Compared exactly and not within a tolerance, because some results are infinite: infinity
        // equals itself, but the difference of two infinities is not a number.
        EXPECT_EQ(CFloatPtr(Node("F"))->GetValue(), c.value);
        EXPECT_EQ(CIntegerPtr(Node("I"))->GetValue(), c.integer);
    }
}

}  // namespace
