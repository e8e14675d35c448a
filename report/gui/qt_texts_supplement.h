#pragma once

#include <QTranslator>

namespace trevolan::report::gui {

// Portuguese for the few texts of Qt's own that the installed Qt translation lacks: the kinds the
// file dialogs give folders, drives and links (Qt names them in a context its Portuguese file
// does not have yet). Installed beside Qt's translation, it answers only for those.
class QtTextsSupplement : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace trevolan::report::gui
