/*
 * Builds the notices into the main window, and returns empty Notices when window, bagc or sbilgi
 * is missing. The announcements page is created only when ctx.page finds its tab. The M1 and N4
 * actions, when found, open their forms modally through the start content.
 */
#include "notices/InstallNotices.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "notices/DuyuruPage.h"
#include "notices/StartContent.h"
#include "notices/Tkullanicikayit.h"
#include "notices/Tmailform.h"
#include "session/Guarded.h"
#include "session/MainContext.h"

namespace notices {

void M1Click(session::MainContext& ctx, StartContent& content) {
    Tmailform form(ctx.window, *ctx.bagc, *ctx.sbilgi);
    content.runModal(form);
}

void N4Click(session::MainContext& ctx, StartContent& content) {
    Tkullanicikayit form(ctx.window, *ctx.bagc, *ctx.sbilgi);
    content.runModal(form);
}

Notices installNotices(session::MainContext& ctx) {
    Notices n;
    if (!ctx.window || !ctx.bagc || !ctx.sbilgi) return n;
    if (QWidget* page = ctx.page ? ctx.page(QStringLiteral("sTabSheetduyuru")) : nullptr)
        n.duyurular = new DuyuruPage(ctx, page);
    n.start = installStartContent(ctx);
    QPointer<StartContent> content(n.start);
    session::MainContext* context = &ctx;
    // The slot captures context, content and handler by value. The QPointer makes it skip the
    // handler once the StartContent is gone, and connecting with n.start as context ends the
    // connection with it.
    auto hook = [&](const char* name, void (*handler)(session::MainContext&, StartContent&)) {
        auto* action = ctx.window->findChild<QAction*>(QLatin1String(name));
        if (!action) return;
        QObject::connect(action, &QAction::triggered, n.start, [context, content, handler] {
            session::guarded([&] {
                if (content) handler(*context, *content);
            });
        });
    };
    hook("M1", &M1Click);
    hook("N4", &N4Click);
    return n;
}

}  // namespace notices
