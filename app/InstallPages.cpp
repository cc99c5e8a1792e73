#include "app/TForm1.h"
#include "cart/InstallCartPage.h"
#include "cart/InstallOrderPages.h"
#include "catalogue/ProductListPage.h"
#include "catalogue/StockListPage.h"
#include "notices/InstallNotices.h"

// Every feature page is installed here, once, before the login hand-off.
void TForm1::installPages() {
    catalogue::installStockList(context);
    cart::installCartPage(context);
    cart::installOrderPages(context);
    catalogue::installNewProductsPage(context);
    catalogue::installCampaignProductsPage(context);
    notices::installNotices(context);
}
