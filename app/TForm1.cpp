/*
 * The program's main window. The constructor builds the header with the user, customer and
 * representative values, the search bar with its busy indicators, the tabbed feature pages, the
 * stock-state legend, the scrolling text strip and the general menu. fillContext then hands a
 * context of pointers and callbacks to the feature installers, who reach tables, pages, busy
 * indicators, captions and the search box only through it, by name. A page whose tab is removed
 * stays findable by name but can no longer be shown. AnaBilgiAl fills the header from the session
 * record, and fitHeaderValues keeps the banner from covering those values.
 */
#include "app/TForm1.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "app/AppStyle.h"
#include "app/TabDrawing.h"
#include "grid/Icons.h"
#include "platform/MessageDialog.h"
#include "session/ServerEndpoints.h"
#include "session/Utilities.h"
#include "platform/Text.h"
#include "platform/WindowFit.h"

// The pictures live in this static library; make sure they are linked in.
static void initPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

// kPages' rows become the tabs in buildPages, in this order; pageSlots there must list the member
// pointers in the very same order, since one index walks both.
struct PageInfo {
    const char* name;
    const char* caption;
    const char* icon;  // picture in the resources
};

// In tab order.
const PageInfo kPages[] = {
    {"sstoklistesi", "Stok Listesi", ":/pictures/tab_stock.png"},
    {"ssepet", "Sepet", ":/pictures/tab_cart.png"},
    {"sonceki", "Önceki Siparişler", ":/pictures/tab_orders.png"},
    {"sccariekstre", "Cari Ekstre", ":/pictures/tab_statement.png"},
    {"syeniler", "Yeni Stoklar", ":/pictures/tab_new.png"},
    {"skampanyali", "Kampanyalı Stoklar", ":/pictures/tab_campaign.png"},
    {"sTabSheetduyuru", "Duyurular", ":/pictures/tab_notices.png"},
    {"sTabbakiyeler", "Bakiyeler", ":/pictures/tab_balances.png"},
    {"ss", "Sanal Pos", ":/pictures/tab_pos.png"},
};

using platform::u;

// The header row; tells the window when its width changes.
class HeaderBar final : public QWidget {
public:
    using QWidget::QWidget;
    // Called after each resize once the base class has handled it; the window uses it to recompute
    // the banner's width.
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized) resized();
    }
};

// Captions are right-aligned so their colons line up against the value column of the header grid.
QLabel* captionLabel(const char* text, QWidget* parent) {
    auto* l = new QLabel(u(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long representative line must not make the window wider than the screen.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(0);
    return l;
}

// Turns the session record's std::string fields into label texts, reading them as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Typed letters become upper case the Turkish way (i -> İ), keeping the cursor.
void makeUpperCase(QLineEdit* edit) {
    // Only textEdited, which fires on user input, triggers this; setText below does not emit it,
    // so there is no loop. When the upper-case text is longer or shorter, the cursor moves by the
    // difference and is capped at the end: length 5 becoming 6 with the cursor at 3 puts it at 4.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = platform::upperCase(text);
        if (upper == text) return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(std::min<int>(cursor + int(upper.size() - text.size()), int(upper.size())));
    });
}

}  // namespace

// The order matters: the build steps create every control that buildMenu, FormCreate and
// fitHeaderValues use, FormCreate needs websitesi1 from buildMenu, and fillContext must precede
// installPages because the installers reach the window only through the context.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    initPictures();
    setObjectName(QStringLiteral("Form1"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("clientArea"));
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildHeader(root);
    buildSearchBar(root);
    buildPages(root);
    buildLegend(root);
    buildBottomStrip(root);
    setCentralWidget(central);
    buildMenu();
    resize(1350, 652);
    platform::keepOnScreen(this);
    araedit->setFocus();
    fillContext();
    // Focusing the window hands the focus on to the search box.
    setFocusProxy(araedit);
    FormCreate();
    installPages();
}

TForm1::~TForm1() = default;

void TForm1::buildHeader(QVBoxLayout* root) {
    auto* header = new HeaderBar(this);
    // Every resize of the header recomputes how wide the banner may be.
    header->resized = [this] { fitHeaderValues(); };
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(100);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    Image1 = new QLabel(header);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The logo's fixed 402 px width is part of the space fitHeaderValues reserves next to the
    // values.
    Image1->setFixedSize(402, 100);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.png")));
    Image1->setAccessibleName(QStringLiteral("Korvel Otomotiv"));
    row->addWidget(Image1);

    auto* info = new QWidget(header);
    info->setObjectName(QStringLiteral("headerInfo"));
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(8, 10, 8, 10);
    grid->setHorizontalSpacing(2);
    kullanicilbl = valueLabel("kullanicilbl", info);
    cariadilbl = valueLabel("cariadilbl", info);
    saticilbl = valueLabel("saticilbl", info);
    platform::makeValueLabel(kullanicilbl, u("Kullanıcı"));
    platform::makeValueLabel(cariadilbl, u("Firma"));
    platform::makeValueLabel(saticilbl, u("Temsilci"));
    grid->addWidget(captionLabel("Kullanıcı: ", info), 0, 0);
    grid->addWidget(kullanicilbl, 0, 1);
    grid->addWidget(captionLabel("Firma: ", info), 1, 0);
    grid->addWidget(cariadilbl, 1, 1);
    grid->addWidget(captionLabel("Temsilci: ", info), 2, 0);
    grid->addWidget(saticilbl, 2, 1);
    grid->setColumnStretch(1, 1);
    row->addWidget(info, 1);

    RxGIFAnimator1 = new QLabel(header);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    // 409 x 100, narrower when the window is: the header's values never run under it.
    RxGIFAnimator1->setFixedHeight(100);
    RxGIFAnimator1->setMaximumWidth(409);
    RxGIFAnimator1->setMinimumWidth(0);
    RxGIFAnimator1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    RxGIFAnimator1->setScaledContents(true);
    RxGIFAnimator1->setAccessibleName(QStringLiteral("Banner"));
    row->addWidget(RxGIFAnimator1);

    Button3 = new QToolButton(header);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFixedSize(84, 94);
    Button3->setIcon(QIcon(QStringLiteral(":/pictures/menu.png")));
    Button3->setIconSize(QSize(48, 48));
    // With MenuButtonPopup only the arrow opens the menu by itself; buildMenu connects the click
    // to showMenu so the main part does too.
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setAccessibleName(u("Menü"));
    Button3->setFocusPolicy(Qt::StrongFocus);  // "Çıkış" is reached through it by keyboard
    Button3->setToolTip(u("Menü"));
    Button3->setAccessibleDescription(u("Menü"));
    row->addWidget(Button3);
    root->addWidget(header);

    RxGIFAnimator2 = new QLabel(this);
    RxGIFAnimator2->setObjectName(QStringLiteral("RxGIFAnimator2"));
    // Zero height: the second banner takes no room in the layout.
    RxGIFAnimator2->setFixedHeight(0);
    RxGIFAnimator2->setScaledContents(true);
    RxGIFAnimator2->setAccessibleName(QStringLiteral("Banner"));
    root->addWidget(RxGIFAnimator2);
}

// Each indicator starts hidden and is recorded in busy_, where busyIndicator looks it up by object
// name.
BusyIndicator* TForm1::addBusyIndicator(QHBoxLayout* row, const char* name) {
    auto* b = new BusyIndicator(row->parentWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(u("Yükleniyor"));
    b->hide();
    row->addWidget(b);
    busy_.push_back(b);
    return b;
}

void TForm1::buildSearchBar(QVBoxLayout* root) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    bar->setFixedHeight(35);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);

    searchIcon = new QLabel(bar);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setPixmap(QPixmap(QStringLiteral(":/pictures/magnifier.png")));
    searchIcon->setFixedSize(32, 32);
    row->addWidget(searchIcon);

    araedit = new QLineEdit(bar);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    araedit->setFixedHeight(31);
    araedit->setFont(pixelFont("Tahoma", 20, false));
    araedit->setAccessibleName(QStringLiteral("Arama"));
    // Typed text is turned into Turkish upper case as the user types.
    makeUpperCase(araedit);
    row->addWidget(araedit);

    SpeedButton2 = new QToolButton(bar);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(QIcon(QStringLiteral(":/pictures/search.png")));
    SpeedButton2->setIconSize(QSize(24, 24));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    SpeedButton2->setAccessibleName(QStringLiteral("Ara"));
    SpeedButton2->setAccessibleDescription(QStringLiteral("Ara"));
    SpeedButton2->setAutoRaise(true);
    row->addWidget(SpeedButton2);

    SpeedButton1 = new QToolButton(bar);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/pictures/clear.png")));
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    SpeedButton1->setAccessibleName(QStringLiteral("Temizle"));
    SpeedButton1->setAccessibleDescription(QStringLiteral("Temizle"));
    SpeedButton1->setAutoRaise(true);
    row->addWidget(SpeedButton1);

    musteritus = new QPushButton(u("Başka Cari Seç"), bar);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setAccessibleName(u("Başka Cari Seç"));
    // Hidden at first; installPages connects its click handler.
    musteritus->hide();
    row->addWidget(musteritus);

    // One indicator per feature; the installers fetch them by these object names through
    // context.busyIndicator.
    gifstokara = addBusyIndicator(row, "gifstokara");
    gifsepet = addBusyIndicator(row, "gifsepet");
    gifoncekiler = addBusyIndicator(row, "gifoncekiler");
    gifekstre = addBusyIndicator(row, "gifekstre");
    gifyeniler = addBusyIndicator(row, "gifyeniler");
    gifkampanyali = addBusyIndicator(row, "gifkampanyali");
    gifduyuru = addBusyIndicator(row, "gifduyuru");
    row->addStretch(1);
    root->addWidget(bar);
}

void TForm1::buildPages(QVBoxLayout* root) {
    sPageControl1 = new PageControl(QSize(120, 45), this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setAccessibleName(u("Sayfalar"));
    sPageControl1->setIconSize(QSize(24, 24));
    sPageControl1->setDocumentMode(false);
    QFont tabFont = pixelFont("Tahoma", 13, true);
    sPageControl1->tabBar()->setFont(tabFont);
    sPageControl1->tabBar()->setFocusPolicy(Qt::TabFocus);
    // Filled through the loop below: slot i receives the page made from kPages[i].
    QWidget** pageSlots[] = {&sstoklistesi, &ssepet, &sonceki, &sccariekstre, &syeniler,
                         &skampanyali, &sTabSheetduyuru, &sTabbakiyeler, &ss};
    int i = 0;
    for (const PageInfo& info : kPages) {
        auto* page = new QWidget(sPageControl1);
        page->setObjectName(QString::fromLatin1(info.name));
        page->setAccessibleName(u(info.caption));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        sPageControl1->addTab(page, QIcon(QString::fromLatin1(info.icon)), u(info.caption));
        // The tab's accessible name starts as the plain caption; setPageCaption rewrites it when a
        // count is added.
        sPageControl1->tabBar()->setAccessibleTabName(i, u(info.caption));
        *pageSlots[i++] = page;
    }
    sPageControl1->setCurrentWidget(sstoklistesi);
    // With no tabs left the index is -1 and widget returns null, so no pageShown is emitted.
    connect(sPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* w = sPageControl1->widget(index)) emit pageShown(w);
    });
    root->addWidget(sPageControl1, 1);
}

void TForm1::buildLegend(QVBoxLayout* root) {
    legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("durumAciklamasi"));
    legend->setFixedHeight(27);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    QFont f = pixelFont("Tahoma", 11, true);
    QPalette pal = legend->palette();
    pal.setColor(QPalette::WindowText, QColor(0x43, 0x4C, 0x58));
    // Every legend text shares one bold 11 px font and a palette with a slate text colour.
    auto addText = [&](const QString& text) {
        auto* l = new QLabel(text, legend);
        l->setFont(f);
        l->setPalette(pal);
        row->addWidget(l);
        return l;
    };
    addText(u("Durum Açıklaması:    "));
    // The entries are shown in this order, not by code; each code's picture comes from
    // grid::stockStatePixmap at 18 px, and its accessible name is the trimmed text.
    const struct {
        int code;
        const char* text;
    } entries[] = {{1, " Stok mevcut  "},     {2, " Telefon Açınız  "}, {3, " Yolda  "},
                   {5, " Tedarik Sürecinde "}, {4, " Özel Sipariş  "},  {0, " Yok  "}};
    for (const auto& e : entries) {
        auto* icon = new QLabel(legend);
        icon->setPixmap(grid::stockStatePixmap(e.code, 18));
        icon->setAccessibleName(u(e.text).trimmed());
        row->addWidget(icon);
        addText(u(e.text));
    }
    row->addStretch(1);
    root->addWidget(legend);
}

void TForm1::buildBottomStrip(QVBoxLayout* root) {
    // Panel5: the picture band (hidden, 0 px, until a bitmap arrives) over the text line.
    bottomStrip = new QWidget(this);
    bottomStrip->setObjectName(QStringLiteral("Panel5"));
    bottomStrip->setFixedHeight(40);
    auto* column = new QVBoxLayout(bottomStrip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Image3 stays hidden and is not put into the column layout.
    Image3 = new QLabel(bottomStrip);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->hide();

    RealTimeMarquee1 = new notices::Marquee(bottomStrip);
    RealTimeMarquee1->setObjectName(QStringLiteral("RealTimeMarquee1"));
    RealTimeMarquee1->setAccessibleName(u("Resimli Kayan Bant"));
    // At zero height and hidden, the picture band leaves the whole 40 px strip to the text line.
    RealTimeMarquee1->setFixedHeight(0);
    RealTimeMarquee1->hide();
    column->addWidget(RealTimeMarquee1, 1);

    kayanyazi = new notices::Marquee(bottomStrip);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    kayanyazi->setFont(pixelFont("Arial", 24, false));
    kayanyazi->setItemSpacing(5);
    kayanyazi->setFixedHeight(40);
    kayanyazi->setAccessibleName(u("Kayan Yazı"));
    column->addWidget(kayanyazi);
    root->addWidget(bottomStrip);
}

void TForm1::buildMenu() {
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    // Each item gets an object name so it can be found by name like the other controls.
    auto add = [this](const char* name, const QString& text) {
        auto* a = Genelmenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    M1 = add("M1", u("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = add("N4", u("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    // Left without text here; FormCreate sets it to the company web address from the endpoint
    // settings.
    websitesi1 = add("websitesi1", QString());
    Genelmenu->addSeparator();
    G1 = add("G1", u("Çıkış"));
    Genelmenu->addSeparator();
    R1 = add("R1", u("Raporlar"));
    // Hidden from the menu; installPages still connects its handler.
    R1->setVisible(false);
    Button3->setMenu(Genelmenu);
    // Space or Enter on the focused button opens the menu, so "Çıkış" is reached without a mouse.
    connect(Button3, &QToolButton::clicked, Button3, &QToolButton::showMenu);
    connect(websitesi1, &QAction::triggered, this, &TForm1::websitesi1Click);
    connect(G1, &QAction::triggered, this, &TForm1::G1Click);
}

void TForm1::FormCreate() {
    // The context points at this counter, so installers read and change the same value.
    _acilisadet = 0;
    QApplication::setApplicationName(QStringLiteral("Korvel Otomotiv B2B"));
    setWindowTitle(u("Korvel Otomotiv B2B Programı"));
    platform::setMessageFontPixelSize(15);

    // The session record is reset and then given the computer name, user name, internal IP and
    // computer id; assigning into the same member keeps the address that context.sbilgi holds.
    sbilgi = TSonucBilgisi();
    sbilgi.SetBilgiSayarAdi(session::BilgisayarAdiAl().toStdString());
    sbilgi.SetBilgisayarKullanici(session::KullaniciAdiAl().toStdString());
    sbilgi.SetIcip(session::IcIpAl().toStdString());
    sbilgi.SetBILGISAYARID(session::BilgisayarIdBul().toStdString());
    // The login sets the host and port again once it knows which of the two forms to use.
    bagc.setPort(session::endpointSettings().publicServerPort);

    websitesi1->setText(session::endpointSettings().companyWeb);
}

void TForm1::fillContext() {
    context.window = this;
    context.sbilgi = &sbilgi;
    context.bagc = &bagc;
    context.table = [this](const QString& name) { return table(name); };
    context.page = [this](const QString& name) { return page(name); };
    context.busyIndicator = [this](const QString& name) -> QWidget* { return busyIndicator(name); };
    context.setPageCaption = [this](const QString& name, const QString& caption) { setPageCaption(name, caption); };
    context.searchBox = [this] { return araedit; };
    context.showPage = [this](const QString& name) { showPage(name); };
    context.acilisadet = &_acilisadet;
}

// The representative line joins name, phone and mail into one text; the header is refit afterwards
// because the value widths changed.
void TForm1::AnaBilgiAl() {
    kullanicilbl->setText(q(sbilgi.ADI()));
    cariadilbl->setText(q(sbilgi.CariAdi()));
    saticilbl->setText(q(sbilgi.SaticiAdi()) + u(" Telefonu: ") + q(sbilgi.SaticiTelefon()) + u(" email: ") +
                       q(sbilgi.SaticiMail()));
    fitHeaderValues();
}

// Finds the widest caption and the widest value text (+2 px), adds the grid's margins and spacing,
// and gives the banner whatever the header has left. With the 402 px logo, the 84 px menu button
// and three 6 px gaps between the four row widgets, others is 504; a 1350 px header with values
// needing 500 px leaves 346 px for the banner.
void TForm1::fitHeaderValues() {
    QWidget* info = saticilbl->parentWidget();
    QWidget* header = info->parentWidget();
    auto* grid = static_cast<QGridLayout*>(info->layout());
    int captions = 0;
    int values = 0;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (QLayoutItem* caption = grid->itemAtPosition(row, 0)) captions = std::max(captions, caption->sizeHint().width());
        if (QLayoutItem* item = grid->itemAtPosition(row, 1))
            if (auto* value = qobject_cast<QLabel*>(item->widget()))
                values = std::max(values, value->fontMetrics().horizontalAdvance(value->text()) + 2);
    }
    const QMargins m = grid->contentsMargins();
    const int infoNeeds = m.left() + captions + grid->horizontalSpacing() + values + m.right();
    const int spacing = header->layout()->spacing();
    const int others = Image1->width() + Button3->width() + 3 * spacing;
    // Clamped to 0..409, so a wide window still caps the banner at 409 px and a narrow one hides
    // it at 0 rather than going negative.
    RxGIFAnimator1->setMaximumWidth(std::clamp(header->width() - others - infoNeeds, 0, 409));
}

// Returns false when the user does not answer Yes; a Yes ends the process through the platform
// services.
bool TForm1::FormCloseQuery() {
    const int answer = session::MesajGoster(u("Programdan Çıkmak İstiyor musunuz ?"), session::MsgKind::Confirmation,
                                            platform::kYesNo, session::MsgButton::Yes);
    if (answer != platform::mrYes) return false;
    platform::services().exitProcess(0);
    return true;
}

// Both closing the window and the "Çıkış" menu item end up here, so each of them asks for
// confirmation.
void TForm1::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) event->accept();
    else event->ignore();
}

// Opens the company web address and then selects the search text, so the next typing replaces it.
void TForm1::websitesi1Click() {
    platform::services().openUrl(QUrl(session::endpointSettings().companyWeb));
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::G1Click() { close(); }

// Searches the tabs first, then the pages whose tabs were removed; null when no page has the name.
QWidget* TForm1::page(const QString& objectName) const {
    for (int i = 0; i < sPageControl1->count(); ++i)
        if (sPageControl1->widget(i)->objectName() == objectName) return sPageControl1->widget(i);
    for (QWidget* w : tablessPages_)
        if (w->objectName() == objectName) return w;
    return nullptr;
}

// The page is hidden and kept in tablessPages_, so page() still finds it by name; nothing happens
// for an unknown or already tabless name.
void TForm1::removePageTab(const QString& objectName) {
    const int index = pageIndex(objectName);
    if (index < 0) return;
    QWidget* w = sPageControl1->widget(index);
    sPageControl1->removeTab(index);
    w->hide();
    tablessPages_.push_back(w);
    // The tab bar's accessible object keeps one entry per tab it has seen: drop it, so that the
    // next one (made on demand) lists only the tabs there are.
    if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(sPageControl1->tabBar())) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(bar));
        QAccessibleEvent changed(sPageControl1->tabBar(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

// -1 both for an unknown name and for a page without a tab, since indexOf does not find the
// latter.
int TForm1::pageIndex(const QString& objectName) const {
    QWidget* w = page(objectName);
    return w ? sPageControl1->indexOf(w) : -1;
}

// Only pages that still have a tab are listed.
QStringList TForm1::pageNames() const {
    QStringList out;
    for (int i = 0; i < sPageControl1->count(); ++i) out << sPageControl1->widget(i)->objectName();
    return out;
}

// A page without its tab (the campaign page of a customer without campaigns) is never made current.
void TForm1::showPage(const QString& objectName) {
    const int index = pageIndex(objectName);
    if (index >= 0) sPageControl1->setCurrentIndex(index);
}

// The accessible name carries the count as a number: a caption parsed to title "Sepet" and count 3
// is read out as "Sepet (3)"; with a count of 0 only the title is used.
void TForm1::setPageCaption(const QString& objectName, const QString& caption) {
    const int index = pageIndex(objectName);
    if (index < 0) return;
    sPageControl1->setTabText(index, caption);
    const TSonuc parsed = parseTabCaption(caption);
    sPageControl1->tabBar()->setAccessibleTabName(
        index, parsed.sayi > 0 ? QStringLiteral("%1 (%2)").arg(parsed.baslik).arg(parsed.sayi) : parsed.baslik);
}

QString TForm1::pageCaption(const QString& objectName) const {
    const int index = pageIndex(objectName);
    return index < 0 ? QString() : sPageControl1->tabText(index);
}

BusyIndicator* TForm1::busyIndicator(const QString& objectName) const {
    for (BusyIndicator* b : busy_)
        if (b->objectName() == objectName) return b;
    return nullptr;
}

// Only these six tables can be found; any other name gives null.
data::MemTable* TForm1::table(const QString& name) {
    for (data::MemTable* t : {&stok, &sepet, &ONCEKILER, &EKSTRE, &YENILER, &kampstok})
        if (QString::fromStdString(t->name()) == name) return t;
    return nullptr;
}
