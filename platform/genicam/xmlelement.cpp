/*
 * Reads an XML document from memory into a tree of XmlElement values, using XmlLite, which is
 * loaded at run time. ReadXml first has RequireWholeDocument scan the raw bytes, because the
 * reader may hang on a document that is cut short, and only then creates the reader over a
 * MemoryStream. The read loop keeps a stack of open elements and adds children, attributes and
 * text to the innermost one. Failures of the scan, the set-up and the loop all leave through Fail
 * as an exception. The small holder types release the reader and the library on those paths too.
 */
#include "platform/genicam/xmlelement.h"

#include <windows.h>
#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/genicam/gcbase.h"

namespace genapiimpl {

std::string XmlElement::Attribute(std::string_view key) const {
    for (const auto& [name, value] : attributes)
        if (name == key)
            return value;
    return {};
}

// The pointer leads into `children`, so it holds only as long as that vector is not changed and
// the element lives.
const XmlElement* XmlElement::Child(std::string_view childName) const {
    for (const XmlElement& element : children)
        if (element.name == childName)
            return &element;
    return nullptr;
}

namespace {

// Deeper than any description nests; bounds every walk over the tree, its destruction among them.
constexpr size_t kMaxElementDepth = 64;

// mingw's headers declare the reader's interface id without a library that defines it.
constexpr IID kReaderInterface = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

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
        // m_pos never passes m_size, so the subtraction cannot wrap; at the end of the text n is
        // 0.
        const size_t n = std::min<size_t>(count, m_size - m_pos);
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        if (read)
            *read = ULONG(n);
        // S_FALSE tells the reader that fewer bytes came than it asked for, which here means the
        // text has run out.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Loads the DLL when constructed; `module` is null if that fails, and the caller has to check it.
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

std::string Utf8(const wchar_t* text, UINT length) {
    // WideCharToMultiByte reports a length of zero as an error, so empty text is answered here.
    if (length == 0)
        return {};
    // The first call only measures, since UTF-8 may need more bytes than there are UTF-16 units: a
    // single 'é' takes two. With an explicit length, no terminator is counted or written.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void Fail(IXmlReader* reader, HRESULT status, const char* what) {
    UINT line = 0, column = 0;
    if (reader) {
        reader->GetLineNumber(&line);
        reader->GetLinePosition(&column);
    }
    ThrowUnusableDescription(GenICam::FormatDescription("%s (0x%08lx) at line %u, column %u", what,
                                                        static_cast<unsigned long>(status), line, column));
}

// Wine's reader never returns from a document that ends early (inside an element, a CDATA
// section, a comment) or holds a zero byte. It asks its stream for more for ever, whatever the
// stream answers, so such a document is refused before the reader sees it: it holds none of the
// control characters that XML forbids, every section that runs to a terminator has it, and the
// text ends with the root element's end (comments and processing instructions may follow). Every
// raw '<' of well-formed XML starts markup, so looking from one '<' to the next finds them all.
void RequireWholeDocument(std::string_view text) {
    // The cast matters where char is signed: bytes of 0x80 and above, which UTF-8 uses for
    // non-ASCII letters, would otherwise be negative and count as control characters. UTF-16 text
    // with ASCII markup is refused here because of its zero bytes.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
    if (control != text.end())
        Fail(nullptr, E_FAIL, "a control character that XML does not allow");
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}};
    constexpr std::string_view kSpace = " \t\r\n";
    std::string_view root;
    size_t last = std::string_view::npos;  // where the last element tag begins
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const auto section = std::find_if(std::begin(kSections), std::end(kSections), [&](const auto& s) {
            return text.compare(at, s.first.size(), s.first) == 0;
        });
        if (section != std::end(kSections)) {
            const size_t end = text.find(section->second, at + section->first.size());
            if (end == std::string_view::npos)
                Fail(nullptr, E_FAIL, "a CDATA section, comment or processing instruction without its end");
            // Puts `at` on the terminator's last character, so the search resumes right behind it
            // and a '<' inside a comment or CDATA section is not taken for a tag.
            at = end + section->second.size() - 1;
            continue;
        }
        // A DOCTYPE declaration is no element tag and is passed over here; ReadXml sets the reader
        // to prohibit DTDs, so it is refused there.
        if (text.compare(at, 2, "<!") == 0)
            continue;
        // The first element tag names the root: for "<a x='1'>" the name stops at the space and
        // gives "a".
        if (root.empty())
            root = text.substr(at + 1, text.find_first_of(" \t\r\n/>", at + 1) - at - 1);
        last = at;
    }
    // From here only the last tag counts. In "<a><b/></a>" it is "</a>", the root's end tag, and
    // the document passes; in "<a><b/>" it is "<b/>", which does not match root "a", and the
    // document is refused.
    const size_t close = last == std::string_view::npos ? last : text.find('>', last);
    const std::string_view tail = close == std::string_view::npos ? "" : text.substr(last, close + 1 - last);
    const std::string endTag = "</" + std::string(root);
    // Either the last tag is the root's end tag, with nothing but space before its '>', or the
    // root is itself an empty element such as "<a/>", in which case the text holds no end tag at
    // all.
    const bool ended =
        !root.empty() && ((tail.substr(0, endTag.size()) == endTag &&
                           tail.find_first_not_of(kSpace, endTag.size()) == tail.size() - 1) ||
                          (tail.size() >= 2 && tail.substr(tail.size() - 2) == "/>" &&
                           tail.substr(1, root.size()) == root && text.find("</") == std::string_view::npos));
    if (!ended)
        Fail(nullptr, E_FAIL, "the document ends before its root element does");
}

}  // namespace

XmlElement ReadXml(const void* text, size_t size) {
    // Has to come before the reader is given the text, as the loop below might otherwise never
    // end.
    RequireWholeDocument(std::string_view(static_cast<const char*>(text), size));
    using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    // The order of `library`, `stream` and `holder` matters. Locals are destroyed in reverse, so
    // the reader is released first, while its stream and the DLL holding its code still exist.
    LibraryHolder library;
    const auto create =
        library.module
            ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(library.module, "CreateXmlReader")))
            : nullptr;
    if (!create)
        Fail(nullptr, E_NOINTERFACE, "XmlLite is not available");

    MemoryStream stream(text, size);
    ReaderHolder holder;
    HRESULT status = create(kReaderInterface, reinterpret_cast<void**>(&holder.reader), nullptr);
    if (FAILED(status))
        Fail(nullptr, status, "the XML reader cannot be made");
    IXmlReader* reader = holder.reader;
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(status = reader->SetInput(&stream)))
        Fail(reader, status, "the XML reader takes no input");

    XmlElement root;
    // These pointers lead into `children` vectors that can still grow. That works because a new
    // child is only added to the innermost open element, whose earlier children are closed and no
    // longer on this path, so a reallocation moves nothing that is pointed to.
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
                        Fail(reader, E_FAIL, "a second root element");
                    haveRoot = true;
                    element = &root;
                } else {
                    element = &open.back()->children.emplace_back();
                }
                reader->GetLocalName(&value, &length);
                element->name = Utf8(value, length);
                // Asked while the reader still stands on the element, before it moves on to the
                // attributes. An empty element gets no end event, so it must not be pushed, or a
                // later end tag would close the wrong element.
                const bool empty = reader->IsEmptyElement();
                for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK;
                     more = reader->MoveToNextAttribute()) {
                    if (reader->IsDefault())
                        continue;
                    const wchar_t* key = nullptr;
                    UINT keyLength = 0;
                    reader->GetLocalName(&key, &keyLength);
                    reader->GetValue(&value, &length);
                    element->attributes.emplace_back(Utf8(key, keyLength), Utf8(value, length));
                }
                if (!empty) {
                    if (open.size() == kMaxElementDepth)
                        Fail(reader, E_FAIL, "elements nested deeper than 64 levels");
                    open.push_back(element);
                }
                break;
            }
            case XmlNodeType_EndElement:
                // Trimmed only once the element ends, because its text can arrive in several
                // pieces around children and CDATA sections; trimming each piece would lose spaces
                // between them.
                open.back()->text = Trimmed(open.back()->text);
                open.pop_back();
                break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
                if (!open.empty()) {
                    reader->GetValue(&value, &length);
                    open.back()->text += Utf8(value, length);
                }
                break;
            default:
                break;
        }
    }
    // The loop also ends on S_FALSE, the normal end of input, which is not a failure code.
    if (FAILED(status))
        Fail(reader, status, "not well-formed XML");
    if (!haveRoot)
        Fail(reader, E_FAIL, "no root element");
    return root;
}

}  // namespace genapiimpl
