#include "platform/mx_lookup.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <cstring>
#include <strings.h>

bool LookUpMailExchangers(const std::string& server, int port, const std::string& domain, int timeoutMs,
                          std::vector<TMailExchanger>& exchangers)
{
    exchangers.clear();
    in_addr address{};
    if (domain.empty() || inet_pton(AF_INET, server.c_str(), &address) != 1)
        return false;
    // A private resolver state: its server, port and time-out touch no other thread.
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return false;
    state.nscount = 1;
    state.nsaddr_list[0].sin_family = AF_INET;
    state.nsaddr_list[0].sin_port = htons(static_cast<uint16_t>(port));
    state.nsaddr_list[0].sin_addr = address;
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
