// The network cards; see CardList.h.
#include "comm/ports/CardList.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "comm/CommLimits.h"

namespace vt {

namespace {

using TClock = std::chrono::steady_clock;

std::mutex GLock;  // the three below
std::optional<TNetworkCardList> GFixed;
TNetworkCardList GSystem;
// The clock's zero point means that the system has not been read yet.
TClock::time_point GRead{};

struct TInterface {
  std::string Name;
  TNetworkCard Card;
  bool LinkLocal = false;
};

// Address must be non-null and IPv4 or IPv6, as SystemCards ensures: whatever is not IPv4 is read
// as IPv6.
void AddAddress(TInterface& I, const sockaddr* Address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (Address->sa_family == AF_INET) {
    if (!I.Card.IPv4.empty()) return;
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(Address)->sin_addr, text, sizeof text);
    I.Card.IPv4 = text;
    return;
  }
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(Address)->sin6_addr;
  const bool linkLocal = IN6_IS_ADDR_LINKLOCAL(&a);
  // A stored link-local address stays, and another one gives way only to a link-local one. On
  // eth0, 2001:db8::5 is replaced by a later fe80::1, stored as "fe80::1%eth0".
  if (!I.Card.IPv6.empty() && (I.LinkLocal || !linkLocal)) return;
  inet_ntop(AF_INET6, &a, text, sizeof text);
  // A link-local address names its interface, or no socket could bind to it.
  I.Card.IPv6 = linkLocal ? std::string(text) + "%" + I.Name : std::string(text);
  I.LinkLocal = linkLocal;
}

TNetworkCardList SystemCards() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<TInterface> interfaces;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    // Addresses of one interface arrive as separate entries, so they are gathered by name into one
    // card.
    auto it =
        std::find_if(interfaces.begin(), interfaces.end(), [&](const TInterface& i) { return i.Name == a->ifa_name; });
    if (it == interfaces.end()) it = interfaces.insert(interfaces.end(), TInterface{a->ifa_name, {}, false});
    AddAddress(*it, a->ifa_addr);
  }
  freeifaddrs(list);
  TNetworkCardList cards;
  for (const TInterface& i : interfaces) cards.push_back(i.Card);
  return cards;
}

}  // namespace

TNetworkCardList FillIpList() {
  std::lock_guard lock(GLock);
  if (GFixed) return *GFixed;
  const TClock::time_point now = TClock::now();
  // The zero point is tested separately because a steady clock may itself have started less than
  // the refresh time ago. A failed read is kept as an empty list until the next refresh.
  if (GRead == TClock::time_point{} || now - GRead >= std::chrono::milliseconds(CardListRefresh)) {
    GSystem = SystemCards();
    GRead = now;
  }
  return GSystem;
}

// GSystem and GRead stay untouched, so after the fixed list is removed a recent system list is
// served again without a new read.
void SetFixedCardList(std::optional<TNetworkCardList> Cards) {
  std::lock_guard lock(GLock);
  GFixed = std::move(Cards);
}

}  // namespace vt
