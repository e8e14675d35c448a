#pragma once

#include <QWidget>

#include <functional>

#include "report/template/template_model.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace trevolan::report::gui {

class DesignerDocument;

// The property editor: the selected element's name, geometry in millimetres, text, font,
// alignment, rotation, display formats, field binding, stretch and shift, picture, bar-code and
// line settings, a subreport's dataset, showing the rows its kind uses; with a band selected alone, the band's height
// and stretch. Every change goes into the template at once.
class DesignerProperties : public QWidget {
    Q_OBJECT

public:
    explicit DesignerProperties(DesignerDocument& document, QWidget* parent = nullptr);

    // Puts the picture file into the selected image element. Only a regular file of a picture's
    // size is read, so a FIFO or a device is refused at once instead of blocking the designer;
    // a file that cannot be read as a picture is refused with the reason in an error box.
    void ImportPicture(const QString& path);

private:
    void Load();
    void LoadGeometry();
    void LoadFields();
    void ShowRowsFor(const Element* element, bool bandSelected);
    // Changes the selected element and tells the document, unless the editors are being filled.
    void Edit(const QString& what, const std::function<void(Element&)>& change);
    void EditBand(const QString& what, const std::function<void(Band&)>& change);
    void ChoosePicture();

    DesignerDocument& document_;
    bool loading_ = false;
    QFormLayout* form_;
    QLabel* kind_;
    QLineEdit* name_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QPlainTextEdit* text_;
    QComboBox* fontFamily_;
    QDoubleSpinBox* fontSize_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QComboBox* alignment_;
    QCheckBox* wordWrap_;
    QComboBox* rotation_;
    QPlainTextEdit* masks_;
    QComboBox* pipeline_;
    QComboBox* field_;
    QCheckBox* stretch_;
    QComboBox* shiftRelativeTo_;
    QWidget* pictureButtons_;
    QPushButton* choosePicture_;
    QPushButton* removePicture_;
    QComboBox* scaling_;
    QCheckBox* centred_;
    QDoubleSpinBox* moduleWidth_;
    QSpinBox* quietZone_;
    QComboBox* orientation_;
    QDoubleSpinBox* penWidth_;
    QCheckBox* dashed_;
    QDoubleSpinBox* cornerRadius_;
    QDoubleSpinBox* bandHeight_;
    QCheckBox* bandStretch_;
    // The dataset a subreport runs over.
    QComboBox* subreportPipeline_;
};

}  // namespace trevolan::report::gui
