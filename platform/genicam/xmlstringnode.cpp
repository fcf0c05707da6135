#include <algorithm>
#include <cstring>

#include "platform/genicam/node.h"
#include "platform/genicam/xmlnodekinds.h"

namespace genapiimpl {

namespace {

class CStringRegister : public CXmlValueNode<IString> {
public:
    CStringRegister(CXmlMap& map, const XmlElement& element) : CXmlValueNode(map, element), m_block(*this, element) {
        map.AddRegister(m_block);
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify) override { SetValue(ValueStr, Verify); }

    void SetValue(const gcstring& Value, bool) override {
        const auto guard = lock();
        BeginWrite();
        std::vector<uint8_t> bytes(size_t(m_block.Length()), 0);
        if (Value.size() > bytes.size())
            ThrowOutOfRange("'" + Value.str() + "' is longer than " + std::to_string(bytes.size()) + " bytes");
        std::memcpy(bytes.data(), Value.c_str(), Value.size());
        m_block.Write(bytes);
        Written();
    }

    gcstring GetValue(bool, bool IgnoreCache) override {
        const auto guard = lock();
        BeginRead();
        const std::vector<uint8_t> bytes = m_block.Read(IgnoreCache);
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        return gcstring(std::string(bytes.begin(), end));
    }

    int64_t GetMaxLength() override {
        const auto guard = lock();
        BeginRangeQuery();
        return m_block.Length();
    }

    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        m_block.References(list);
    }
    void DropCache() override { m_block.Drop(); }

protected:
    EAccessMode KindAccessMode() const override { return StatedAccessMode(RO); }

private:
    CRegisterBlock m_block;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeStringNode(CXmlMap& map, const XmlElement& element) {
    return element.name == "StringReg" ? std::make_unique<CStringRegister>(map, element) : nullptr;
}

}  // namespace genapiimpl
