#include <algorithm>
#include <cstring>

#include "platform/genicam/node.h"
#include "platform/genicam/xmlnodekinds.h"

namespace GenApi {

namespace {

class CStringRegister : public CXmlValueNode<IString> {
public:
    CStringRegister(CXmlMap& map, const XmlElement& element) : CXmlValueNode(map, element), m_block(*this, element) {
        map.addRegister(m_block);
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify) override { SetValue(ValueStr, Verify); }

    void SetValue(const gcstring& Value, bool) override {
        const auto guard = lock();
        beginWrite();
        std::vector<uint8_t> bytes(size_t(m_block.length()), 0);
        if (Value.size() > bytes.size())
            throwOutOfRange("'" + Value.str() + "' is longer than " + std::to_string(bytes.size()) + " bytes");
        std::memcpy(bytes.data(), Value.c_str(), Value.size());
        m_block.write(bytes);
        written();
    }

    gcstring GetValue(bool, bool IgnoreCache) override {
        const auto guard = lock();
        beginRead();
        const std::vector<uint8_t> bytes = m_block.read(IgnoreCache);
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        return gcstring(std::string(bytes.begin(), end));
    }

    int64_t GetMaxLength() override {
        const auto guard = lock();
        beginRangeQuery();
        return m_block.length();
    }

    void references(std::vector<ValueRef*>& list) override {
        CXmlNode::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }

private:
    CRegisterBlock m_block;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeStringNode(CXmlMap& map, const XmlElement& element) {
    return element.name == "StringReg" ? std::make_unique<CStringRegister>(map, element) : nullptr;
}

}  // namespace GenApi
