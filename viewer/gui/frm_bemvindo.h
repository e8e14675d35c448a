#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace trevolan {
class ViewerSettings;
}

namespace trevolan::viewer {

class LinkLabel;
class UrlOpener;

// The welcome window shown at start: what the viewer does, the maker's link, and "Não abrir
// novamente!". However it closes (the button, Escape, the title bar), it writes the opposite of
// that check box as the settings' welcome flag.
class TFrmbemvindo : public QDialog {
    Q_OBJECT

public:
    static const QString Caption;

    TFrmbemvindo(ViewerSettings& settings, UrlOpener& urlOpener, QWidget* parent = nullptr);

    // The text lines beside the picture.
    static QStringList TextLines();

    QCheckBox& DoNotOpenAgain() const { return *naoAbrir_; }
    LinkLabel& LinkKorva() const { return *lblLinkKorva_; }
    QPushButton& Iniciar() const { return *bitIniciar_; }

    void done(int result) override;

private:
    ViewerSettings& settings_;
    QCheckBox* naoAbrir_;
    LinkLabel* lblLinkKorva_;
    QPushButton* bitIniciar_;
};

}  // namespace trevolan::viewer
