#include "app/AppStyle.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>

#include "app/TabDrawing.h"

QFont pixelFont(const char* family, int pixels, bool bold) {
    QFont f;
    // The family list is tried in order, so the named font wins where it is installed and
    // Liberation Sans, then DejaVu Sans, is used otherwise.
    f.setFamilies({QString::fromLatin1(family), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void installFontStandIns() {
    for (const char* windowsFamily : {"Arial", "Tahoma"})
        QFont::insertSubstitutions(QString::fromLatin1(windowsFamily),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

bool loadTurkishTranslations(QApplication& app) {
    // The application parents the translator, so it lives as long as the application once
    // installed; a failed load deletes it at once.
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

void applyVisualStyle(QApplication& app) {
    installFontStandIns();
    // Its result is ignored: without the translation files the style is still applied in full.
    loadTurkishTranslations(app);
    // TabBadgeStyle wraps the Fusion style and takes ownership of it through this call; the
    // application then owns the wrapper.
    app.setStyle(new TabBadgeStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

    QPalette pal;
    const QColor window(244, 238, 237);
    const QColor red(168, 22, 30);
    const QColor darkRed(112, 16, 22);
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::WindowText, QColor(40, 30, 30));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(250, 240, 240));
    pal.setColor(QPalette::Text, QColor(30, 24, 24));
    pal.setColor(QPalette::Button, QColor(232, 222, 221));
    pal.setColor(QPalette::ButtonText, QColor(40, 30, 30));
    pal.setColor(QPalette::BrightText, Qt::white);
    pal.setColor(QPalette::Highlight, red);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Light, QColor(255, 250, 250));
    pal.setColor(QPalette::Midlight, QColor(236, 214, 214));
    pal.setColor(QPalette::Mid, QColor(140, 52, 58));   // tab under the mouse
    pal.setColor(QPalette::Dark, darkRed);               // other tabs
    pal.setColor(QPalette::Shadow, QColor(70, 10, 14));
    pal.setColor(QPalette::ToolTipBase, QColor(255, 250, 230));
    pal.setColor(QPalette::ToolTipText, Qt::black);
    pal.setColor(QPalette::Link, red);
    pal.setColor(QPalette::PlaceholderText, QColor(140, 130, 130));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 140, 140));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 140, 140));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 140, 140));
    app.setPalette(pal);
    // Tooltips keep a palette of their own, so it is set separately for the tooltip colours to
    // take effect.
    QToolTip::setPalette(pal);

    app.setFont(pixelFont("Tahoma", 13, true));
}
