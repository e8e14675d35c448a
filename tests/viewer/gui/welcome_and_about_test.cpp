/*
 * Checks the welcome and about windows: their titles, texts and tooltips, how their link labels
 * change colour while hovered, and that clicking a link hands the right address to the recording
 * opener from the test base. The about test also paints the shown window and measures each link's
 * grey against the pixel just left of it with the accessibility contrast formula, so a link colour
 * too pale for its background fails.
 */
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QEnterEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "viewer/gui/frm_bemvindo.h"
#include "viewer/gui/frm_sobre.h"
#include "viewer/gui/link_label.h"
#include "viewer/gui/url_opener.h"
#include "viewer/viewer_settings.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

class WelcomeAndAboutTest : public testing::ViewerTest {
protected:
    // The contrast of two colours as the Web Content Accessibility Guidelines measure it; 4.5
    // and above reads well for text of ordinary size.
    static double ContrastRatio(const QColor& one, const QColor& other) {
        // Relative luminance: each channel, taken in 0..1, is made linear and then weighted by how
        // bright the eye sees red, green and blue, so white gives 1 and black gives 0.
        auto luminance = [](const QColor& colour) {
            auto linear = [](double channel) {
                // Small channel values lie on the straight part of the sRGB curve, and larger ones
                // follow the 2.4 power; for example 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about
                // 0.214.
                return channel <= 0.03928 ? channel / 12.92
                                          : std::pow((channel + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
                   0.0722 * linear(colour.blueF());
        };
        const double lighter = std::max(luminance(one), luminance(other));
        const double darker = std::min(luminance(one), luminance(other));
        // The 0.05 added to both sides keeps black from dividing by zero; black on white gives (1
        // + 0.05) / (0 + 0.05) = 21, the largest ratio possible.
        return (lighter + 0.05) / (darker + 0.05);
    }

    // Sends the label the events the mouse would produce, without moving the real pointer, so the
    // hover colour can be read straight after.
    static void Hover(LinkLabel& link, bool over) {
        if (over) {
            // An enter event needs a position, and any point inside the label will do.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(&link, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&link, &leave);
        }
    }
};

TEST_F(WelcomeAndAboutTest, WelcomeWindowTextsAndItsLink) {
    ViewerSettings settings(userFolder_);
    TFrmbemvindo welcome(settings, urlOpener_);
    EXPECT_EQ(welcome.windowTitle(), QStringLiteral("Bem-Vindos à Korvalis - Ruvadidaru de Danfe"));
    const QString text = welcome.findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("\t\tRuvadidaru de Danfe\n\nEste aplicativo foi criado")));
    EXPECT_TRUE(text.contains(QStringLiteral("2) Exportação do arquivo XML para Pdf.")));
    EXPECT_EQ(welcome.DoNotOpenAgain().text(), QStringLiteral("Não abrir novamente!"));
    EXPECT_EQ(welcome.DoNotOpenAgain().toolTip(), QStringLiteral("Não carrega mais o Bem-Vindo"));
    EXPECT_EQ(welcome.LinkKorva().toolTip(), QStringLiteral("Acessa a Korvalis"));
    EXPECT_TRUE(welcome.Iniciar().font().bold());

    // The link starts black, turns blue while the pointer is over it, and goes back to black once
    // the pointer leaves.
    EXPECT_EQ(welcome.LinkKorva().TextColor(), QColor(Qt::black));
    Hover(welcome.LinkKorva(), true);
    EXPECT_EQ(welcome.LinkKorva().TextColor(), QColor(Qt::blue));
    Hover(welcome.LinkKorva(), false);
    EXPECT_EQ(welcome.LinkKorva().TextColor(), QColor(Qt::black));

    // The click reaches the recording opener, which keeps the address for the check below.
    QTest::mouseClick(&welcome.LinkKorva(), Qt::LeftButton);
    EXPECT_EQ(urlOpener_.opened, std::vector<QUrl>{MakerUrl()});
}

TEST_F(WelcomeAndAboutTest, AboutWindowTextsAndLinks) {
    TFrmSobre about(urlOpener_);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Sobre o Ruvadidaru de Danfe - Korvalis"));
    EXPECT_EQ(about.size(), QSize(454, 340));
    // The about window is built without a close button in its title bar.
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    // Splitting on line breaks lets the name line and the version line be checked apart.
    const QStringList lines = about.findChild<QTextEdit*>()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Ruvadidaru de Danfe"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Versão 2.5.5."))) << lines[1].toStdString();

    Hover(about.LblKorva(), true);
    EXPECT_EQ(about.LblKorva().TextColor(), QColor(0xc0, 0xc0, 0xc0));
    Hover(about.LblKorva(), false);
    // Grey, and dark enough to read on the window's background beside it.
    about.show();
    // The window has to be on screen before grab() returns the pixels as they are drawn.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QImage shown = about.grab().toImage();
    for (LinkLabel* link : {&about.LblKorva(), &about.SaibaMais()}) {
        const QColor colour = link->TextColor();
        EXPECT_TRUE(colour.red() == colour.green() && colour.green() == colour.blue())
            << colour.name().toStdString();
        // A point four pixels left of the label, at half its height, lies on the window's
        // background rather than on the link's own text.
        const QPoint beside = link->mapTo(&about, QPoint(-4, link->height() / 2));
        EXPECT_GE(ContrastRatio(colour, shown.pixelColor(beside)), 4.5)
            << link->text().toStdString();
    }
    QTest::mouseClick(&about.LblKorva(), Qt::LeftButton);
    QTest::mouseClick(&about.SaibaMais(), Qt::LeftButton);
    EXPECT_EQ(urlOpener_.opened, (std::vector<QUrl>{MakerUrl(), ProductUrl()}));

    // The window is shown again so that the OK click acts on a visible dialog and result() reports
    // Accepted.
    about.show();
    QTest::mouseClick(&about.Ok(), Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace trevolan::viewer
