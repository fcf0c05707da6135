#include "platform/genicam/xmlelement.h"

#include <windows.h>
#include <objidl.h>
#include <xmllite.h>

#include <cstring>

#include "platform/genicam/gcbase.h"

namespace GenApi {

std::string XmlElement::attribute(std::string_view key) const {
    for (const auto& [name, value] : attributes)
        if (name == key)
            return value;
    return {};
}

const XmlElement* XmlElement::child(std::string_view childName) const {
    for (const XmlElement& element : children)
        if (element.name == childName)
            return &element;
    return nullptr;
}

namespace {

// Deeper than any description nests; bounds every walk over the tree, its destruction among them.
constexpr size_t MaxElementDepth = 64;

// mingw's headers declare the reader's interface id without a library that defines it.
constexpr IID readerInterface = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

// The reader pulls the text through this; it holds no copy.
class MemoryStream final : public ISequentialStream {
public:
    MemoryStream(const void* data, size_t size) : m_data(static_cast<const char*>(data)), m_size(size) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the reading function's stack, which outlives the reader.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
        const size_t n = std::min<size_t>(count, m_size - m_pos);
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        if (read)
            *read = ULONG(n);
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

struct LibraryHolder {
    HMODULE module = LoadLibraryW(L"xmllite.dll");
    ~LibraryHolder() {
        if (module)
            FreeLibrary(module);
    }
};

struct ReaderHolder {
    IXmlReader* reader = nullptr;
    ~ReaderHolder() {
        if (reader)
            reader->Release();
    }
};

std::string utf8(const wchar_t* text, UINT length) {
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void fail(IXmlReader* reader, HRESULT status, const char* what) {
    UINT line = 0, column = 0;
    if (reader) {
        reader->GetLineNumber(&line);
        reader->GetLinePosition(&column);
    }
    throwUnusableDescription(GenICam::FormatDescription("%s (0x%08lx) at line %u, column %u", what,
                                                        static_cast<unsigned long>(status), line, column));
}

}  // namespace

XmlElement ReadXml(const void* text, size_t size) {
    using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    LibraryHolder library;
    const auto create =
        library.module
            ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(library.module, "CreateXmlReader")))
            : nullptr;
    if (!create)
        fail(nullptr, E_NOINTERFACE, "XmlLite is not available");

    MemoryStream stream(text, size);
    ReaderHolder holder;
    HRESULT status = create(readerInterface, reinterpret_cast<void**>(&holder.reader), nullptr);
    if (FAILED(status))
        fail(nullptr, status, "the XML reader cannot be made");
    IXmlReader* reader = holder.reader;
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(status = reader->SetInput(&stream)))
        fail(reader, status, "the XML reader takes no input");

    XmlElement root;
    std::vector<XmlElement*> open;  // the path from the root to the element being read
    bool haveRoot = false;
    XmlNodeType type;
    while ((status = reader->Read(&type)) == S_OK) {
        const wchar_t* value = nullptr;
        UINT length = 0;
        switch (type) {
            case XmlNodeType_Element: {
                XmlElement* element;
                if (open.empty()) {
                    if (haveRoot)
                        fail(reader, E_FAIL, "a second root element");
                    haveRoot = true;
                    element = &root;
                } else {
                    element = &open.back()->children.emplace_back();
                }
                reader->GetLocalName(&value, &length);
                element->name = utf8(value, length);
                const bool empty = reader->IsEmptyElement();
                for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK;
                     more = reader->MoveToNextAttribute()) {
                    if (reader->IsDefault())
                        continue;
                    const wchar_t* key = nullptr;
                    UINT keyLength = 0;
                    reader->GetLocalName(&key, &keyLength);
                    reader->GetValue(&value, &length);
                    element->attributes.emplace_back(utf8(key, keyLength), utf8(value, length));
                }
                if (!empty) {
                    if (open.size() == MaxElementDepth)
                        fail(reader, E_FAIL, "elements nested deeper than 64 levels");
                    open.push_back(element);
                }
                break;
            }
            case XmlNodeType_EndElement:
                open.back()->text = trimmed(open.back()->text);
                open.pop_back();
                break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
                if (!open.empty()) {
                    reader->GetValue(&value, &length);
                    open.back()->text += utf8(value, length);
                }
                break;
            default:
                break;
        }
    }
    if (FAILED(status))
        fail(reader, status, "not well-formed XML");
    if (!haveRoot)
        fail(reader, E_FAIL, "no root element");
    return root;
}

}  // namespace GenApi
