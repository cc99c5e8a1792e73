#include "cart/InstallCartPage.h"

#include <QPointer>
#include <QString>

#include "cart/CartPage.h"
#include "session/MainContext.h"

namespace cart {

// Creates the cart page on the "ssepet" page and the "sepet" table and routes the context's cart
// callbacks to it; returns null, installing nothing, when either is missing.
CartPage* installCartPage(session::MainContext& ctx) {
    QWidget* page = ctx.page(QStringLiteral("ssepet"));
    data::MemTable* sepet = ctx.table(QStringLiteral("sepet"));
    if (!page || !sepet) return nullptr;
    auto* cart = new CartPage(ctx, page, sepet);
    // The guard turns every callback into a no-op (false for the stock lookup) once the page is
    // destroyed.
    QPointer<CartPage> guard(cart);
    ctx.SepetAl = [guard] {
        if (guard) guard->SepetAl();
    };
    ctx.openCartLineForStock = [guard](int stokno) { return guard && guard->openLineForStock(stokno); };
    ctx.customerTypeAdapters.push_back([guard](int musteriTipi) {
        if (guard) guard->adaptToCustomerType(musteriTipi);
    });
    return cart;
}

}  // namespace cart
