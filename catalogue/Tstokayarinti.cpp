/*
 * The "Sepete Ekle" stock detail dialog shows an item's codes, its pictures, and its quantity,
 * price, discounts and totals, and returns what the user confirmed. Ac creates it with the stock
 * number; the caller fills it from a stock row (fillFromStockRow) or from a cart line
 * (fillFromCartLine) and then calls calistir, which runs it modally and reads back the quantity,
 * the price and the four discounts as an Onay. Totals come from the pricing functions: once on the
 * first show, on every quantity change and on every key release in the amount boxes. For customer
 * types 1 and 2 the price and discount boxes become editable.
 */
#include "catalogue/Tstokayarinti.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "session/ModalRunner.h"
#include "data/MemTable.h"
#include "data/Vat.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WindowFit.h"

namespace catalogue {

namespace {

// The one text colour shared by caption and value labels.
const QColor kCaptionColour(67, 76, 88);

QFont tahoma(int px, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Bold Tahoma at the given pixel size; the object name is set only when one is passed.
QLabel* captionLabel(const QString& text, int px, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setFont(tahoma(px, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kCaptionColour);
    l->setPalette(p);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Value labels start empty and are selectable with the mouse, so a code can be copied out.
QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(tahoma(11));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kCaptionColour);
    l->setPalette(p);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    platform::makeValueLabel(l, QString());
    return l;
}

AmountBox* amountBox(const char* name, const QString& accessible, QWidget* parent) {
    auto* b = new AmountBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible);
    b->setFont(tahoma(20));
    b->setMinimumWidth(170);
    return b;
}

// A table without the field yields an empty string here and 0.0 in floatOf, so both fill methods
// can read tables that lack some of these fields.
QString textOf(const data::MemTable& t, const char* field) {
    if (!t.hasField(field)) return {};
    return QString::fromStdString(data::cellToString(t.value(field)));
}

double floatOf(const data::MemTable& t, const char* field) {
    return t.hasField(field) ? data::cellToFloat(t.value(field)) : 0.0;
}

// The row's VAT rate; a row without one is taken at the default rate.
double rateOf(const data::MemTable& t) { return data::kdvOrani(t.hasField("KDV") ? t.value("KDV") : data::Cell{}); }

}  // namespace

// The stock number is kept for FormShow, which appends it to the picture address.
std::unique_ptr<Tstokayarinti> Tstokayarinti::Ac(QWidget* AOwner, int _stokno) {
    std::unique_ptr<Tstokayarinti> d(new Tstokayarinti(AOwner));
    d->stokno = _stokno;
    return d;
}

Tstokayarinti::Tstokayarinti(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    build();
}

Tstokayarinti::~Tstokayarinti() = default;

// The header and bottom panels have fixed heights (97 and 207), so any extra height of the dialog
// goes to the picture area, which has stretch 1.
void Tstokayarinti::build() {
    resize(662, 631);
    platform::keepOnScreen(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: the item's codes.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ustpanel"));
    header->setFixedHeight(97);
    auto* hg = new QGridLayout(header);
    hg->setContentsMargins(12, 6, 12, 6);
    hg->setVerticalSpacing(2);
    barkod = valueLabel("barkod", header);
    adi = valueLabel("adi", header);
    finishkod = valueLabel("finishkod", header);
    marka = valueLabel("marka", header);
    model = valueLabel("model", header);
    const std::pair<const char*, QLabel*> rows[] = {
        {"Barkod:", barkod}, {"Açıklama:", adi}, {"Finish Kod:", finishkod}, {"Marka:", marka}, {"Model:", model}};
    int r = 0;
    for (const auto& [caption, value] : rows) {
        auto* c = captionLabel(QString::fromUtf8(caption), 11, header);
        // No buddy: a screen reader reads the value itself, described by its caption.
        value->setAccessibleDescription(QString::fromUtf8(caption).chopped(1));
        hg->addWidget(c, r, 0);
        hg->addWidget(value, r, 1);
        ++r;
    }
    hg->setColumnStretch(1, 1);
    root->addWidget(header);

    // Picture area: the server picture with the web picture over it.
    auto* pictures = new QWidget(this);
    pictures->setObjectName(QStringLiteral("resimalani"));
    auto* stack = new QStackedLayout(pictures);
    // StackAll keeps both picture widgets visible at once; raising AsyncResim1 puts the web
    // picture on top, and where it has no picture the server picture below shows through.
    stack->setStackingMode(QStackedLayout::StackAll);
    Image1 = new PictureView(pictures);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Ürün resmi"));
    AsyncResim1 = new TAsyncResim(pictures);
    AsyncResim1->setObjectName(QStringLiteral("AsyncResim1"));
    AsyncResim1->setAccessibleName(QStringLiteral("Ürün resmi"));
    stack->addWidget(Image1);
    stack->addWidget(AsyncResim1);
    AsyncResim1->raise();
    root->addWidget(pictures, 1);

    // Bottom: discounts (staff), amounts, buttons.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("altpanel"));
    bottom->setFixedHeight(207);
    auto* hb = new QHBoxLayout(bottom);
    hb->setContentsMargins(8, 4, 8, 4);

    GridPanel2 = new QWidget(bottom);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto* dg = new QGridLayout(GridPanel2);
    dg->setContentsMargins(0, 0, 0, 0);
    edindirim1 = amountBox("edindirim1", QStringLiteral("İsk"), GridPanel2);
    edindirim2 = amountBox("edindirim2", QStringLiteral("İsk2"), GridPanel2);
    edindirim3 = amountBox("edindirim3", QStringLiteral("İsk3"), GridPanel2);
    edindirim4 = amountBox("edindirim4", QStringLiteral("İsk4"), GridPanel2);
    AmountBox* discounts[] = {edindirim1, edindirim2, edindirim3, edindirim4};
    for (int i = 0; i < 4; ++i) {
        discounts[i]->setMinimumWidth(80);
        auto* c = captionLabel(discounts[i]->accessibleName(), 20, GridPanel2);
        c->setBuddy(discounts[i]);
        dg->addWidget(c, i, 0);
        dg->addWidget(discounts[i], i, 1);
    }
    // Hidden until setPersonelDuzenlemesi shows it.
    GridPanel2->setVisible(false);
    hb->addWidget(GridPanel2);

    auto* amounts = new QWidget(bottom);
    amounts->setObjectName(QStringLiteral("tutarpaneli"));
    auto* ag = new QGridLayout(amounts);
    ag->setContentsMargins(0, 0, 0, 0);
    adet = new QuantityBox(amounts);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setAccessibleName(QStringLiteral("Adet"));
    adet->setFont(tahoma(20));
    birimfiyat = amountBox("birimfiyat", QStringLiteral("Fiyat"), amounts);
    indtutar = amountBox("indtutar", QStringLiteral("İndirim"), amounts);
    kdvdahiltutar = amountBox("kdvdahiltutar", QStringLiteral("KDV Dahil"), amounts);
    geneltutar = amountBox("geneltutar", QStringLiteral("Tutar"), amounts);
    auto* adetLabel = captionLabel(QStringLiteral("Adet:"), 20, amounts, "adetLabel");
    Label2 = captionLabel(QStringLiteral("Fiyat:"), 20, amounts, "Label2");
    indirimoran = captionLabel(QStringLiteral("İndirim:"), 20, amounts, "indirimoran");
    kdvdahilLabel = captionLabel(QStringLiteral("KDV Dahil:"), 20, amounts, "kdvdahilLabel");
    tutarLabel = captionLabel(QStringLiteral("Tutar:"), 20, amounts, "tutarLabel");
    QLabel* captions[] = {adetLabel, Label2, indirimoran, kdvdahilLabel, tutarLabel};
    QWidget* boxes[] = {adet, birimfiyat, indtutar, kdvdahiltutar, geneltutar};
    for (int i = 0; i < 5; ++i) {
        captions[i]->setBuddy(boxes[i]);
        ag->addWidget(captions[i], i, 0);
        ag->addWidget(boxes[i], i, 1);
    }
    hb->addWidget(amounts, 1);

    auto* buttons = new QVBoxLayout();
    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), bottom);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), bottom);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    for (QPushButton* b : {ParcaliTus1, ParcaliTus2}) {
        // Neither button is a default button, so Enter in a box does not accept the dialog by
        // itself; Enter in the quantity box accepts through enterPressed instead.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFont(tahoma(16, true));
        b->setMinimumSize(150, 80);
        b->setAccessibleName(b->text());
        buttons->addWidget(b);
    }
    hb->addLayout(buttons);
    root->addWidget(bottom);

    setTabOrder(adet, birimfiyat);
    setTabOrder(birimfiyat, indtutar);
    setTabOrder(indtutar, kdvdahiltutar);
    setTabOrder(kdvdahiltutar, geneltutar);

    connect(adet, &QuantityBox::changed, this, &Tstokayarinti::adetChange);
    // Enter in the quantity box goes through accept, so the quantity is still checked before the
    // dialog closes.
    connect(adet, &QuantityBox::enterPressed, this, &Tstokayarinti::ParcaliTus1Click);  // adetKeyDown
    connect(ParcaliTus1, &QPushButton::clicked, this, &Tstokayarinti::ParcaliTus1Click);
    connect(ParcaliTus2, &QPushButton::clicked, this, &Tstokayarinti::ParcaliTus2Click);
    // The filter handles Enter in the price box and F4 in every listed box, and recalculates after
    // each key release in them.
    for (AmountBox* b : {birimfiyat, indtutar, kdvdahiltutar, geneltutar, edindirim1, edindirim2, edindirim3, edindirim4})
        b->installEventFilter(this);
}

// The K value and the page choose the captions, and whether the row's price and discounts are
// used. Example on the stock list with INDIRIMYAZI "10": K 0 gives "İndirim: %10"; K 3 gives
// "Kampanyalı Fiyat:" and "Kampanyalı 10"; a negative K gives "İndirim:" and zeroes the price and
// the four discounts. A table without K counts as K 0.
void Tstokayarinti::fillFromStockRow(const data::MemTable& t, Sayfa sayfa, int musteriTipi) {
    kdvoran = rateOf(t);
    barkod->setText(textOf(t, "BARKOD"));
    adi->setText(textOf(t, "ADI"));
    marka->setText(textOf(t, "MARKA"));
    finishkod->setText(textOf(t, "FINISHKOD"));
    model->setText(textOf(t, "MODEL"));

    const long long k = t.hasField("K") ? data::cellToInteger(t.value("K")) : 0;
    const QString yazi = textOf(t, "INDIRIMYAZI");
    bool fill = true;
    QString fiyatCaption = QStringLiteral("Fiyat:");
    QString indirimCaption;
    switch (sayfa) {
    case Sayfa::StokListesi:
        if (k == 0) {
            indirimCaption = QStringLiteral("İndirim: %") + yazi;
        } else if (k > 0) {
            fiyatCaption = QStringLiteral("Kampanyalı Fiyat:");
            indirimCaption = QStringLiteral("Kampanyalı ") + yazi;
        } else {
            fill = false;
            indirimCaption = QStringLiteral("İndirim:");
        }
        break;
    case Sayfa::YeniUrunler:
        if (k > 0) {
            fiyatCaption = QStringLiteral("Kampanyalı Fiyat:");
            indirimCaption = QStringLiteral("Kampanyalı ") + yazi;
        } else {
            indirimCaption = QStringLiteral("İndirim:  % ") + yazi;
        }
        break;
    case Sayfa::SepetSatiri:
        indirimCaption = QStringLiteral("İndirim:");
        break;
    case Sayfa::KampanyaliUrunler:
        fiyatCaption = QStringLiteral("Kampanyalı Fiyat:");
        indirimCaption = QStringLiteral("Kampanyalı ") + yazi;
        break;
    }
    Label2->setText(fiyatCaption);
    indirimoran->setText(indirimCaption);
    // fill is false only for a negative K on the stock list page.
    if (fill) {
        birimfiyat->setValue(floatOf(t, "FIYAT"));
        edindirim1->setValue(floatOf(t, "IND1"));
        edindirim2->setValue(floatOf(t, "IND2"));
        edindirim3->setValue(floatOf(t, "IND3"));
        edindirim4->setValue(floatOf(t, "IND4"));
    } else {
        for (AmountBox* b : {birimfiyat, edindirim1, edindirim2, edindirim3, edindirim4}) b->setValue(0);
    }
    // The boxes become editable for customer types 1 and 2, but the discount panel stays hidden on
    // the campaign products page.
    if (musteriTipi == 1 || musteriTipi == 2) setPersonelDuzenlemesi(true, sayfa != Sayfa::KampanyaliUrunler);
}

// Cart lines keep their discounts in INDIRIMORANI1 to 4 and their price in BIRIMFIYAT; for
// customer types 1 and 2 the panel is always shown here, whatever page the line came from.
void Tstokayarinti::fillFromCartLine(const data::MemTable& sepet, int musteriTipi) {
    barkod->setText(textOf(sepet, "BARKOD"));
    adi->setText(textOf(sepet, "STOKADI"));
    marka->setText(textOf(sepet, "MARKA"));
    finishkod->setText(textOf(sepet, "FINISHKOD"));
    model->setText(textOf(sepet, "MODEL"));
    kdvoran = rateOf(sepet);
    edindirim1->setValue(floatOf(sepet, "INDIRIMORANI1"));
    edindirim2->setValue(floatOf(sepet, "INDIRIMORANI2"));
    edindirim3->setValue(floatOf(sepet, "INDIRIMORANI3"));
    edindirim4->setValue(floatOf(sepet, "INDIRIMORANI4"));
    if (musteriTipi == 1 || musteriTipi == 2) setPersonelDuzenlemesi(true, true);
    birimfiyat->setValue(floatOf(sepet, "BIRIMFIYAT"));
    // A line without MIKTAR opens with a quantity of 1.
    adet->setText(QString::number(static_cast<long long>(sepet.hasField("MIKTAR") ? data::cellToInteger(sepet.value("MIKTAR")) : 1)));
}

void Tstokayarinti::setPersonelDuzenlemesi(bool editable, bool showDiscountPanel) {
    // Only the price and the four discount boxes change; the quantity box is not touched here.
    for (AmountBox* b : {birimfiyat, edindirim1, edindirim2, edindirim3, edindirim4}) b->setEditable(editable);
    GridPanel2->setVisible(showDiscountPanel);
}

Indirimler Tstokayarinti::indirimler() const {
    return {edindirim1->value(), edindirim2->value(), edindirim3->value(), edindirim4->value()};
}

// The quantity goes through gonderilecekAdet; when it rejects the text the result is empty and
// hata, if given, receives the message. The price and discounts are taken from the boxes as they
// stand.
std::optional<Tstokayarinti::Onay> Tstokayarinti::okunanDegerler(QString* hata) const {
    const std::optional<double> miktar = gonderilecekAdet(adet->text(), hata);
    if (!miktar) return std::nullopt;
    Onay o;
    o.miktar = *miktar;
    o.fiyat = birimfiyat->value();
    o.indirimler = indirimler();
    return o;
}

std::optional<Tstokayarinti::Onay> Tstokayarinti::calistir() {
    // Cancel, Vazgeç or closing the window gives no result; after an accept the values are read
    // again, and accept has already checked that this same read succeeds.
    if (session::execModal(*this) != QDialog::Accepted) return std::nullopt;
    return okunanDegerler();
}

void Tstokayarinti::TutarlariHesapla() {
    // The quantity for the totals is parsed by hesapAdedi, not by gonderilecekAdet, and kdvoran is
    // the rate set by the last fill.
    const Tutarlar t = catalogue::TutarlariHesapla(birimfiyat->value(), hesapAdedi(adet->text()), indirimler(), kdvoran);
    indtutar->setValue(t.indtutar);
    kdvdahiltutar->setValue(t.kdvdahiltutar);
    geneltutar->setValue(t.geneltutar);
}

void Tstokayarinti::KdvCikar() {
    // Replaces the price box's value with that value with the VAT at kdvoran taken out.
    birimfiyat->setValue(catalogue::KdvCikar(birimfiyat->value(), kdvoran));
}

// Runs on the first show only. The discount caption and the discount amount are hidden when none
// of the four discounts applies, and the web picture is loaded only when resimAdresi is set, from
// that address followed by the stock number.
void Tstokayarinti::FormShow() {
    TutarlariHesapla();
    const bool indirim = IndirimVarmi(indirimler());
    indirimoran->setVisible(indirim);
    indtutar->setVisible(indirim);
    if (!resimAdresi.isEmpty()) AsyncResim1->SetUrl(resimAdresi + QString::number(stokno));
    adet->setFocus();
    FormActivate();
}

void Tstokayarinti::FormActivate() {
    adet->selectAll();
}

void Tstokayarinti::adetChange() {
    TutarlariHesapla();
}

void Tstokayarinti::ParcaliTus1Click() {
    accept();
}

void Tstokayarinti::ParcaliTus2Click() {
    reject();
}

// A quantity that does not parse shows its error and puts the user back in the quantity box with
// its text selected; the dialog stays open.
void Tstokayarinti::accept() {
    QString hata;
    if (!okunanDegerler(&hata)) {
        platform::MessageRequest r;
        r.text = hata;
        r.kind = platform::MsgKind::Error;
        r.buttons = platform::kOk;
        r.first = platform::MsgButton::OK;
        platform::services().showMessage(r);
        adet->setFocus();
        adet->selectAll();
        return;
    }
    QDialog::accept();
}

// The base handler runs first; centring on the primary screen and FormShow happen only on the
// first show, so later shows keep the position the user left.
void Tstokayarinti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect g = frameGeometry();
        g.moveCenter(screen->availableGeometry().center());
        move(g.topLeft());
    }
    FormShow();
}

// Each activation selects the quantity text again, so typing replaces it.
bool Tstokayarinti::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// Enter in the price box is swallowed. F4 is swallowed on press in any filtered box; on release it
// takes the VAT out of the price before the recalculation, so the totals use the new price. Every
// other key release also recalculates and then passes on.
bool Tstokayarinti::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // birimfiyatKeyDown: Enter in the price box does nothing.
        if (watched == birimfiyat && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) return true;
        if (k->key() == Qt::Key_F4) return true;
    } else if (event->type() == QEvent::KeyRelease) {
        // birimfiyatKeyUp: F4 takes the VAT out of the price; every key release recalculates.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F4) KdvCikar();
        TutarlariHesapla();
        if (k->key() == Qt::Key_F4) return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace catalogue
