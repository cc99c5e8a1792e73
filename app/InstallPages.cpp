/*
 * Installs each feature page through the shared context, in this order: stock list, cart, orders,
 * new and campaign products, customer statement, staff, then notices. Between them it wires the
 * "Başka Cari Seç" button and the "Raporlar" menu item, each handler run through session::guarded.
 */
#include "account/InstallCariEkstre.h"
#include "account/InstallStaff.h"
#include "app/TForm1.h"
#include "cart/InstallCartPage.h"
#include "cart/InstallOrderPages.h"
#include "catalogue/ProductListPage.h"
#include "catalogue/StockListPage.h"
#include "notices/InstallNotices.h"
#include "session/Guarded.h"

// Every feature page is installed here, once, before the login hand-off.
void TForm1::installPages() {
    catalogue::installStockList(context);
    cart::installCartPage(context);
    cart::installOrderPages(context);
    catalogue::installNewProductsPage(context);
    catalogue::installCampaignProductsPage(context);
    account::installCariEkstre(context);
    account::installStaff(context);
    connect(musteritus, &QPushButton::clicked, this, [this] { session::guarded([this] { musteritusClick(); }); });
    connect(R1, &QAction::triggered, this, [this] { session::guarded([this] { R1Click(); }); });
    notices::installNotices(context);
}
