/*
 * Builds the welcome dialog: a picture beside a read-only text, and a bottom bar with the
 * do-not-open-again box, a link and the start button. The dialog's only state is the welcome flag
 * it writes through the ViewerSettings it is given. That write happens in done, which accept,
 * reject and the window's close button all reach, so every way of closing stores the box's state.
 */
#include "viewer/gui/frm_bemvindo.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/gui/link_label.h"
#include "viewer/gui/url_opener.h"
#include "viewer/gui/viewer_artwork.h"
#include "viewer/viewer_settings.h"

namespace trevolan::viewer {

const QString TFrmbemvindo::Caption = QStringLiteral("Bem-Vindos à Korvalis - Ruvadidaru de Danfe");

QStringList TFrmbemvindo::TextLines() {
    return {
        QStringLiteral("\t\tRuvadidaru de Danfe"),
        QString(),
        QStringLiteral("Este aplicativo foi criado para auxiliar na visualização, exportação e "),
        QStringLiteral("impressão de notas fiscais. Para isto são utilizadas as "),
        QStringLiteral("ferramentas:"),
        QString(),
        QStringLiteral("1) Visualizar dados XML em formato de Nota Fiscal Danfe."),
        QStringLiteral("2) Exportação do arquivo XML para Pdf."),
        QStringLiteral("3) Impressão do arquivo."),
        QString(),
        QStringLiteral("Os comandos ficam reunidos em abas no alto da janela, e os"),
        QStringLiteral("mais usados também no menu do botão Arquivo."),
    };
}

// settings is held by reference, and the link's handler captures urlOpener by reference, so both
// must outlive the dialog.
TFrmbemvindo::TFrmbemvindo(ViewerSettings& settings, UrlOpener& urlOpener, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("Frmbemvindo"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto* picture = new QLabel(this);
    // The pixmap is requested at the label's fixed size.
    picture->setPixmap(ViewerArtwork::WelcomePicture(QSize(167, 309)));
    picture->setFixedSize(167, 309);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("memoBemvindo"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setPlainText(TextLines().join(QLatin1Char('\n')));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    text->setFont(arial);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops eight spaces wide make the title's leading tabs indent it as a text console would.
    text->setTabStopDistance(text->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    text->setPalette(white);
    // The text wraps nowhere, so the width is measured on the third line with 24 pixels added.
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(TextLines()[2]) + 24);

    naoAbrir_ = new QCheckBox(QStringLiteral("Não abrir novamente!"), this);
    naoAbrir_->setObjectName(QStringLiteral("chkNaoAbrir"));
    naoAbrir_->setToolTip(QStringLiteral("Não carrega mais o Bem-Vindo"));

    lblLinkKorva_ = new LinkLabel(MakerUrl().toString(), Qt::black, Qt::blue, this);
    lblLinkKorva_->setObjectName(QStringLiteral("lblLinkKorva"));
    lblLinkKorva_->setToolTip(QStringLiteral("Acessa a Korvalis"));
    // MakerUrl is evaluated again at each click.
    connect(lblLinkKorva_, &LinkLabel::Clicked, this, [&urlOpener] { urlOpener.Open(MakerUrl()); });

    bitIniciar_ = new QPushButton(QStringLiteral("&Iniciar"), this);
    bitIniciar_->setObjectName(QStringLiteral("BitIniciar"));
    bitIniciar_->setToolTip(QStringLiteral("Inicia o Ruvadidaru de Danfe"));
    // As the default button, Iniciar is pressed by Enter.
    bitIniciar_->setDefault(true);
    QFont bold = bitIniciar_->font();
    bold.setBold(true);
    bitIniciar_->setFont(bold);
    bitIniciar_->setStyleSheet(
        QStringLiteral("QPushButton { padding: 4px 18px; color: black; }"
                       "QPushButton:hover { color: blue; }"));
    // accept ends in done, which saves the flag.
    connect(bitIniciar_, &QPushButton::clicked, this, &QDialog::accept);

    auto* content = new QHBoxLayout;
    content->addWidget(picture, 0, Qt::AlignTop);
    content->addWidget(text, 1);

    auto* bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::StyledPanel);
    bottom->setFrameShadow(QFrame::Raised);
    auto* bar = new QHBoxLayout(bottom);
    bar->addWidget(naoAbrir_);
    bar->addStretch();
    bar->addWidget(lblLinkKorva_);
    bar->addStretch();
    bar->addWidget(bitIniciar_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addWidget(bottom);
    // The dialog is at least 554 by 370, or larger when its contents ask for more.
    resize(sizeHint().expandedTo(QSize(554, 370)));
}

void TFrmbemvindo::done(int result) {
    // A checked box means not to open again, so its negation is written, and it is written on
    // every close.
    settings_.WriteWelcome(!naoAbrir_->isChecked());
    QDialog::done(result);
}

}  // namespace trevolan::viewer
