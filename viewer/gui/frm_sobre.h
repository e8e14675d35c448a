#pragma once

#include <QDialog>

class QPushButton;

namespace trevolan::viewer {

class LinkLabel;
class UrlOpener;

// The about window: the program's name and version, the maker's link, and a link to the maker's
// other product. Fixed size, centred, without title-bar buttons.
class TFrmSobre : public QDialog {
    Q_OBJECT

public:
    static const QString Caption;

    TFrmSobre(UrlOpener& urlOpener, QWidget* parent = nullptr);

    // The lines of the text box: name, "Versão " and the version, and the maker.
    static QStringList TextLines();

    LinkLabel& LblKorva() const { return *lblKorva_; }
    LinkLabel& SaibaMais() const { return *saibaMais_; }
    QPushButton& Ok() const { return *ok_; }

private:
    LinkLabel* lblKorva_;
    LinkLabel* saibaMais_;
    QPushButton* ok_;
};

}  // namespace trevolan::viewer
