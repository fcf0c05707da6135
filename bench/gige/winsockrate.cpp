// What Winsock alone receives of a GVSP stream in this process, with nothing else done per
// datagram, at the receiving thread's priority and socket buffer: a blocking recv loop, or with
// "overlapped N" N receives posted at once on an I/O completion port (completions that succeed at
// once skip the port). It sits between the native line rate (linerate.py) and gige_bench, and is
// driven by linerate.py --receiver: it prints the port it listens on, then one line per burst of
// datagrams (a burst ends after half a second without any): "whole frames, incomplete frames,
// datagrams, seconds".
// A Windows program; usage: winsockrate.exe [overlapped N] (it ends after ten seconds without
// datagrams).
#include <winsock2.h>

#include <mswsock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// One datagram at a time, however they are received; 0 when none came within the socket's time.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual int Next(const char*& datagram) = 0;
    virtual void SetTimeout(DWORD ms) = 0;
};

class BlockingReceiver final : public Receiver {
public:
    explicit BlockingReceiver(SOCKET socket) : m_socket(socket) {}
    int Next(const char*& datagram) override {
        datagram = m_buffer.data();
        return std::max(recv(m_socket, m_buffer.data(), int(m_buffer.size()), 0), 0);
    }
    void SetTimeout(DWORD ms) override {
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    }

private:
    SOCKET m_socket;
    std::vector<char> m_buffer = std::vector<char>(65536);
};

class OverlappedReceiver final : public Receiver {
public:
    OverlappedReceiver(SOCKET socket, int depth) : m_socket(socket), m_receives(depth) {
        m_port = CreateIoCompletionPort(reinterpret_cast<HANDLE>(socket), nullptr, 0, 1);
        SetFileCompletionNotificationModes(reinterpret_cast<HANDLE>(socket), FILE_SKIP_COMPLETION_PORT_ON_SUCCESS);
        for (Receive& receive : m_receives)
            Post(receive);
    }
    ~OverlappedReceiver() override { CloseHandle(m_port); }

    int Next(const char*& datagram) override {
        // The receive given out last is posted again first: its data has been looked at.
        if (m_given)
            Post(*m_given);
        m_given = nullptr;
        if (!m_done.empty()) {
            m_given = m_done.front();
            m_done.erase(m_done.begin());
        } else {
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            if (!GetQueuedCompletionStatus(m_port, &bytes, &key, &overlapped, m_timeoutMs) && !overlapped)
                return 0;
            m_given = reinterpret_cast<Receive*>(overlapped);
            m_given->bytes = bytes;
        }
        datagram = m_given->data;
        return int(m_given->bytes);
    }
    void SetTimeout(DWORD ms) override { m_timeoutMs = ms; }

private:
    struct Receive {
        WSAOVERLAPPED overlapped;  // first: the completion gives its address
        WSABUF buffer;
        DWORD flags;
        DWORD bytes;
        char data[9216];
    };

    void Post(Receive& receive) {
        receive.overlapped = {};
        receive.buffer = {sizeof receive.data, receive.data};
        receive.flags = 0;
        receive.bytes = 0;
        if (WSARecv(m_socket, &receive.buffer, 1, &receive.bytes, &receive.flags, &receive.overlapped, nullptr) == 0)
            m_done.push_back(&receive);  // done at once: no completion comes through the port
    }

    SOCKET m_socket;
    HANDLE m_port;
    std::vector<Receive> m_receives;
    std::vector<Receive*> m_done;
    Receive* m_given = nullptr;
    DWORD m_timeoutMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const bool overlapped = argc == 3 && std::strcmp(argv[1], "overlapped") == 0;
    SOCKET stream = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const int bufferBytes = 32 * 1024 * 1024;  // as the stream grabber asks
    setsockopt(stream, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(stream, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return 1;
    int size = sizeof local;
    getsockname(stream, reinterpret_cast<sockaddr*>(&local), &size);
    std::printf("port %u\n", ntohs(local.sin_port));
    std::fflush(stdout);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);

    std::unique_ptr<Receiver> receiver;
    if (overlapped)
        receiver = std::make_unique<OverlappedReceiver>(stream, std::max(std::atoi(argv[2]), 1));
    else
        receiver = std::make_unique<BlockingReceiver>(stream);
    receiver->SetTimeout(10000);
    for (;;) {
        // What came of each block. Blocks are decided once the burst is over: posted receives may
        // hand datagrams over in another order than they came in.
        struct Block {
            bool leader = false, trailer = false;
            uint32_t payloads = 0;
        };
        std::map<uint16_t, Block> blocks;
        long datagrams = 0;
        Clock::time_point first, last;
        for (;;) {
            const char* datagram = nullptr;
            const int received = receiver->Next(datagram);
            if (received <= 0)
                break;
            last = Clock::now();
            if (datagrams++ == 0) {
                first = last;
                receiver->SetTimeout(500);
            }
            if (received < 8)
                continue;
            const auto* header = reinterpret_cast<const uint8_t*>(datagram);
            Block& block = blocks[Get16(header + 2)];
            switch (header[4] & 0x0F) {
                case 1:
                    block.leader = true;
                    break;
                case 2:
                    block.trailer = true;
                    break;
                case 3:
                    ++block.payloads;
                    break;
            }
        }
        if (datagrams == 0)
            return 0;
        // Every frame has the same size: the most payload packets of any block is a whole frame's.
        uint32_t packetsPerFrame = 0;
        for (const auto& [id, block] : blocks)
            packetsPerFrame = std::max(packetsPerFrame, block.payloads);
        long whole = 0, incomplete = 0;
        for (const auto& [id, block] : blocks)
            ++(block.leader && block.trailer && block.payloads == packetsPerFrame ? whole : incomplete);
        std::printf("%ld %ld %ld %.3f\n", whole, incomplete, datagrams,
                    std::chrono::duration<double>(last - first).count());
        std::fflush(stdout);
        receiver->SetTimeout(10000);
    }
}
