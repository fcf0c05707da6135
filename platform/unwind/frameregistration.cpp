// Makes sure the unwind tables of the module this object is linked into are registered with
// QuorinUnwind_v6_1.dll, the unwinder that its throws and those of our other modules use. GCC's
// start-up code registers them there: its weak reference to __register_frame_info binds to our
// import library through this object's own reference. Except in a process that has loaded
// libgcc_s_dw2-1.dll: the start-up code prefers that copy, and our throws would find no table. Only
// then does this object register them itself. In a DLL the loader lock, held from the start-up code
// to here, keeps the answer the same for both.
#include <windows.h>

extern "C" {
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);
extern IMAGE_DOS_HEADER __ImageBase;
}

// A label in this object's part of the module's .eh_frame section: the section is found through it,
// as its name is not in the loaded image (only in the file's string table).
asm(".section .eh_frame,\"dr\"\n"
    "_quorin_eh_frame_mark:\n"
    ".text\n");
extern "C" const char quorin_eh_frame_mark[] asm("_quorin_eh_frame_mark");

namespace {

// The start of the loaded section that holds `address`: there the module's records begin, and
// GCC's end file closes them with a zero-length one.
const void* SectionStartOf(const void* address) {
    const auto* base = reinterpret_cast<const BYTE*>(&__ImageBase);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    const auto rva = static_cast<DWORD>(static_cast<const BYTE*>(address) - base);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize)
            return base + section->VirtualAddress;
    }
    return nullptr;
}

class FrameRegistration {
public:
    FrameRegistration()
        : m_begin(GetModuleHandleA("libgcc_s_dw2-1.dll") ? SectionStartOf(quorin_eh_frame_mark) : nullptr) {
        if (m_begin)
            __register_frame_info(m_begin, &m_object);
    }
    ~FrameRegistration() {
        if (m_begin)
            __deregister_frame_info(m_begin);
    }
    FrameRegistration(const FrameRegistration&) = delete;
    FrameRegistration& operator=(const FrameRegistration&) = delete;

private:
    const void* m_begin;
    // libgcc's registration record (struct object, six words in this version), opaque here.
    void* m_object[8] = {};
};

// Before every other static object of the module, whose constructors may already throw and catch.
FrameRegistration g_frames __attribute__((init_priority(101)));

}  // namespace
