#pragma once
// Installs the order pages ("Önceki Siparişler", "Bakiyeler") into the main window's pages and
// provides the actions "Sipariş Hareketleri" of an item and the balances of a picked customer.

namespace session {
struct MainContext;
}

namespace cart {

class PreviousOrdersPage;
class BalancesPage;

struct OrderPages {
    PreviousOrdersPage* oncekiler = nullptr;
    BalancesPage* bakiyeler = nullptr;
};

OrderPages installOrderPages(session::MainContext& ctx);

}  // namespace cart
