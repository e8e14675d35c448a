/*
 * Builds the fixed-size about dialog: a logo, a read-only text box filled from TextLines with each
 * line centred, a bold link showing the maker's address, a small advert with a "Saiba Mais" link,
 * and an OK button that accepts. Both links open their address through the UrlOpener given to the
 * constructor. The lambdas capture that object by reference, so it must outlive the dialog. The
 * dialog places itself at the centre of the primary screen when there is one.
 */
#include "viewer/gui/frm_sobre.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "viewer/gui/link_label.h"
#include "viewer/gui/url_opener.h"
#include "viewer/gui/viewer_artwork.h"

namespace trevolan::viewer {

const QString TFrmSobre::Caption = QStringLiteral("Sobre o Ruvadidaru de Danfe - Korvalis");

namespace {

// The links are grey, and silver under the mouse. Qt's own grey is too pale to read on the
// window's light blue; this one reads well on it and stays a grey.
const QColor linkGrey(0x59, 0x59, 0x59);
const QColor linkSilver(0xc0, 0xc0, 0xc0);

}  // namespace

QStringList TFrmSobre::TextLines() {
    // The empty QString becomes a blank line between the version and the maker once the lines are
    // joined with newlines.
    return {
        QStringLiteral("Ruvadidaru de Danfe"),
        QStringLiteral("Versão ") + QStringLiteral(ZURARUZA_VERSION),
        QString(),
        QStringLiteral("Desenvolvido por Korvalis"),
        QStringLiteral("Todos os direitos reservados"),
    };
}

TFrmSobre::TFrmSobre(UrlOpener& urlOpener, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(Caption);
    // Only the title hint is set along with CustomizeWindowHint, so the title bar has no close,
    // minimise or maximise buttons; OK or Escape closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(454, 340);
    // The selector writes the namespaced class name with "--" for "::", the form Qt style sheets
    // expect. WA_StyledBackground makes this QDialog subclass actually paint that gradient.
    setStyleSheet(QStringLiteral(
        "trevolan--viewer--TFrmSobre { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #c5d9f1); }"));
    setAttribute(Qt::WA_StyledBackground);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("ImgKorva"));
    logo->setPixmap(ViewerArtwork::MakerLogo(QSize(180, 48)));

    auto* text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("memoSobre"));
    text->setReadOnly(true);
    // The box is disabled as well as read-only, so it takes no focus, selection or clicks; its
    // colour comes from its own style sheet.
    text->setEnabled(false);
    text->setFrameShape(QFrame::NoFrame);
    text->setStyleSheet(QStringLiteral("background: transparent; color: #15428b;"));
    text->setPlainText(TextLines().join(QLatin1Char('\n')));
    // setPlainText gives the paragraphs no alignment, so each block, one per entry of TextLines,
    // is given centre alignment through a cursor on that block.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat centred = block.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
    }

    // The label's text is the maker's address itself, drawn grey and silver under the mouse.
    lblKorva_ = new LinkLabel(MakerUrl().toString(), linkGrey, linkSilver, this);
    lblKorva_->setObjectName(QStringLiteral("lblKorva"));
    // This bold font is also used for the product name below.
    QFont bold = lblKorva_->font();
    bold.setBold(true);
    lblKorva_->setFont(bold);
    connect(lblKorva_, &LinkLabel::Clicked, this, [&urlOpener] { urlOpener.Open(MakerUrl()); });

    auto* product = new QLabel(this);
    product->setPixmap(ViewerArtwork::ProductPicture(QSize(40, 40)));
    auto* productName = new QLabel(QStringLiteral("Conheça também o nosso emissor de NF-e"), this);
    productName->setFont(bold);
    saibaMais_ = new LinkLabel(QStringLiteral("Saiba Mais"), linkGrey, linkSilver, this);
    saibaMais_->setObjectName(QStringLiteral("lblSaibaMais"));
    connect(saibaMais_, &LinkLabel::Clicked, this, [&urlOpener] { urlOpener.Open(ProductUrl()); });

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BtnOk"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* advert = new QHBoxLayout;
    advert->addWidget(product);
    auto* advertText = new QVBoxLayout;
    advertText->addWidget(productName);
    advertText->addWidget(saibaMais_);
    advert->addLayout(advertText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addWidget(text, 1);
    layout->addWidget(lblKorva_, 0, Qt::AlignHCenter);
    layout->addLayout(advert);
    layout->addWidget(ok_, 0, Qt::AlignRight);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // This moves the dialog's top-left corner so that its centre meets the centre of the
        // available area. With the 454×340 size, rect().center() is (226,169); for an available
        // centre of (960,520), the dialog moves to (734,351).
        move(screen->availableGeometry().center() - rect().center());
    }
}

}  // namespace trevolan::viewer
