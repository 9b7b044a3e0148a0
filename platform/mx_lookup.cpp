#include "platform/mx_lookup.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

bool LookUpMailExchangers(const std::string& server, int port, const std::string& domain, int timeoutMs,
                          std::vector<TMailExchanger>& exchangers)
{
    exchangers.clear();
    if (domain.empty())
        return false;
    // A numeric address of either family; getaddrinfo also reads the zone of a link-local
    // IPv6 address ("fe80::1%eth0"), as resolv.conf may give one.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0)
        return false;
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, std::min<std::size_t>(found->ai_addrlen, sizeof address));
    freeaddrinfo(found);

    // A private resolver state: its server, port and time-out touch no other thread.
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return false;
    // The system's IPv6 servers that res_ninit set up go: res_nclose frees only those
    // that count, and closes every socket it finds set.
    for (int i = 0; i < MAXNS; ++i) {
        std::free(state._u._ext.nsaddrs[i]);
        state._u._ext.nsaddrs[i] = nullptr;
        state._u._ext.nssocks[i] = -1;
    }
    state.nscount = 1;
    if (address.ss_family == AF_INET6) {
        // glibc takes an IPv6 server from the extension slot when the IPv4 one is unset;
        // res_nclose frees it.
        auto* six = static_cast<sockaddr_in6*>(std::malloc(sizeof(sockaddr_in6)));
        if (!six) {
            res_nclose(&state);
            return false;
        }
        std::memcpy(six, &address, sizeof(sockaddr_in6));
        six->sin6_port = htons(static_cast<uint16_t>(port));
        std::memset(&state.nsaddr_list[0], 0, sizeof state.nsaddr_list[0]);
        state._u._ext.nsaddrs[0] = six;
    } else {
        std::memcpy(&state.nsaddr_list[0], &address, sizeof(sockaddr_in));
        state.nsaddr_list[0].sin_port = htons(static_cast<uint16_t>(port));
    }
    state.retrans = timeoutMs <= 1000 ? 1 : (timeoutMs + 999) / 1000; // whole seconds only
    state.retry = 1;
    state.options &= ~(RES_DNSRCH | RES_DEFNAMES);

    unsigned char answer[NS_MAXMSG];
    int length = res_nquery(&state, domain.c_str(), ns_c_in, ns_t_mx, answer, sizeof answer);
    res_nclose(&state);
    ns_msg message;
    if (length < 0 || ns_initparse(answer, length, &message) != 0)
        return false;
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_mx ||
            ns_rr_rdlen(record) < 3)
            continue;
        char name[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record) + 2, name, sizeof name) < 0)
            continue;
        exchangers.push_back({name, std::string()});
    }
    // The exchangers' addresses, when the server sent them along.
    for (int i = 0; i < ns_msg_count(message, ns_s_ar); ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_ar, i, &record) != 0 || ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4)
            continue;
        char text[INET_ADDRSTRLEN];
        if (!inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text))
            continue;
        for (TMailExchanger& exchanger : exchangers)
            if (exchanger.Address.empty() && strcasecmp(exchanger.Host.c_str(), ns_rr_name(record)) == 0)
                exchanger.Address = text;
    }
    return !exchangers.empty();
}
