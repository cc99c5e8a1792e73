/*
 * Builds a fresh session record, copying the given one when the pointer is not null.
 */
#include "session/RemoteCall.h"

namespace session {

std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi* sbilgi) {
    auto copy = std::make_unique<TSonucBilgisi>();
    if (sbilgi) copy->Kopyala(*sbilgi);
    return copy;
}

}  // namespace session
