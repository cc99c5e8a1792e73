#pragma once
// The order pages ("Önceki Siparişler", "Bakiyeler") as the main window installs them, in page
// hosts of the test's own.

#include <QVBoxLayout>
#include <QWidget>

#include "cart/InstallOrderPages.h"
#include "data/MemTable.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "session/MainContext.h"

namespace cart_test {

// Fills ctx with the connection, the session record, the table "ONCEKILER" and the pages
// "sonceki" and "sTabbakiyeler" (1200 x 600 each), then installs the pages.
inline cart::OrderPages installOrderPagesInto(session::MainContext& ctx, remote::Connection& bagc,
                                              TSonucBilgisi& sbilgi, data::MemTable& oncekiler, QWidget& sonceki,
                                              QWidget& bakiyeler) {
    for (QWidget* p : {&sonceki, &bakiyeler}) {
        new QVBoxLayout(p);
        p->resize(1200, 600);
    }
    ctx.window = nullptr;
    ctx.sbilgi = &sbilgi;
    ctx.bagc = &bagc;
    ctx.table = [&oncekiler](const QString& n) { return n == "ONCEKILER" ? &oncekiler : nullptr; };
    ctx.page = [&sonceki, &bakiyeler](const QString& n) -> QWidget* {
        return n == "sonceki" ? &sonceki : n == "sTabbakiyeler" ? &bakiyeler : nullptr;
    };
    return cart::installOrderPages(ctx);
}

}  // namespace cart_test
