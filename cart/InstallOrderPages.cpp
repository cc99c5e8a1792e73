#include "cart/InstallOrderPages.h"

#include <QString>

#include "cart/BalancesPage.h"
#include "cart/PreviousOrdersPage.h"
#include "cart/Tbakiyesiparisler.h"
#include "cart/Ttumsiparisler.h"
#include "session/MainContext.h"

namespace cart {

// Builds each order page whose widget (and, for previous orders, table) the context provides,
// leaving the other pointers null, then installs the two context callbacks.
OrderPages installOrderPages(session::MainContext& ctx) {
    OrderPages pages;
    // A lookup is called only when it is set; an unset lookup counts as a missing page or table.
    QWidget* sonceki = ctx.page ? ctx.page(QStringLiteral("sonceki")) : nullptr;
    data::MemTable* oncekiler = ctx.table ? ctx.table(QStringLiteral("ONCEKILER")) : nullptr;
    if (sonceki && oncekiler) pages.oncekiler = new PreviousOrdersPage(ctx, sonceki, oncekiler);
    if (QWidget* bakiyeler = ctx.page ? ctx.page(QStringLiteral("sTabbakiyeler")) : nullptr)
        pages.bakiyeler = new BalancesPage(ctx, bakiyeler);

    // The callbacks keep a pointer to the context, so the context must outlive them.
    session::MainContext* context = &ctx;
    ctx.showOrderLinesOfStock = [context](int stokno) { TumSiparisleriAc(*context, stokno); };
    ctx.showBalancesOfCustomer = [context](QWidget* owner, int carino) {
        MusteriBakiyeleriniAc(*context, owner, carino);
    };
    return pages;
}

}  // namespace cart
