#pragma once
// A name server that does not answer, for one host name: the program that
// includes this header (once) replaces the system's getaddrinfo, which the
// HTTP client calls on its resolver thread. A lookup of kStalledHost hangs
// while StalledLookup::Held is set, at most StalledLookup::LimitMs, then
// fails; every other name goes to the system.

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <thread>

namespace StalledLookup {
inline constexpr const char *kStalledHost = "lookup-stalls.invalid";
inline constexpr int LimitMs = 10000;
inline std::atomic<bool> Held{true};
inline std::atomic<bool> Started{false}; // a lookup of kStalledHost began
} // namespace StalledLookup

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **res)
{
    using TSystemLookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const auto system = reinterpret_cast<TSystemLookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!node || std::strcmp(node, StalledLookup::kStalledHost) != 0)
        return system(node, service, hints, res);
    StalledLookup::Started = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(StalledLookup::LimitMs);
    while (StalledLookup::Held && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return EAI_AGAIN;
}
