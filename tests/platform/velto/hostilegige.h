// A GigE Vision device on 127.0.0.1 that misbehaves as a test tells it to: it answers discovery
// with the names it is given, serves registers, two URL registers and a description from its
// memory, and answers commands at once, only on their fourth try, or never but with a PENDING_ACK
// that promises 65 535 ms. It streams nothing.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace veltotests {

class HostileGige {
public:
    enum class Answers { AtOnce, OnTheFourthTry, PendingForever };
    struct Behaviour {
        Answers answers = Answers::AtOnce;
        // Discovery's text fields, byte for byte (cut at their field's size).
        std::string manufacturer = "Quorin tests";
        std::string model = "Hostile";
        std::string serial = "HG01";
        // The first URL register; empty: "Local:hostile.xml;10000;<the description's length>".
        std::string url = {};
        // At 0x10000; empty: a description of one register, Width.
        std::string description = {};
    };

    explicit HostileGige(Behaviour behaviour);
    ~HostileGige();
    HostileGige(const HostileGige&) = delete;
    HostileGige& operator=(const HostileGige&) = delete;

    uint16_t Port() const { return m_port; }
    // The smallest description this device's memory reaches Width through; `nodes` join it.
    static std::string Description(const std::string& nodes = {});

private:
    void Loop();
    void Answer(const uint8_t* command, size_t size, const sockaddr_in& from);
    std::string ReadMemory(uint32_t address, size_t length) const;

    const Behaviour m_behaviour;
    std::map<uint32_t, std::string> m_memory;  // blocks by address; the rest reads as zeros
    std::map<uint16_t, int> m_tries;           // by request id
    SOCKET m_socket = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace veltotests
