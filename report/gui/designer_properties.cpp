/*
 * Properties panel for the designer: one form with an editor for every element property, where
 * only the rows that fit the selected element's kind, or the selected band, are visible. Each
 * editor's change signal goes through Edit or EditBand to the document's EditSelected or
 * EditSelectedBand, tagged with a key that names the property, so repeated changes to one property
 * can merge into one undo step. SelectionChanged and StructureChanged from the document reload
 * every editor, while Changed reloads only the geometry spins and the picture button. The loading_
 * flag is raised while values are written into the editors, so the signals those writes raise make
 * no edits.
 */
#include "report/gui/designer_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <vector>

#include "foundation/images/picture_file.h"
#include "platform/user_interface.h"
#include "report/document/image_loader.h"
#include "report/gui/designer_document.h"

namespace trevolan::report::gui {

namespace {

// The byte count is passed, so the whole string is converted and conversion does not stop at an
// embedded nul byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text shown in the kind row; a value outside the listed kinds falls through to an empty
// string.
QString KindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Label:
            return QStringLiteral("Rótulo");
        case ElementKind::DataText:
            return QStringLiteral("Texto de dados");
        case ElementKind::Memo:
            return QStringLiteral("Memorando");
        case ElementKind::SystemVariable:
            return QStringLiteral("Variável do sistema");
        case ElementKind::Image:
            return QStringLiteral("Imagem");
        case ElementKind::BarCode:
            return QStringLiteral("Código de barras");
        case ElementKind::Line:
            return QStringLiteral("Linha");
        case ElementKind::Rectangle:
            return QStringLiteral("Retângulo");
        case ElementKind::Subreport:
            return QStringLiteral("Sub-relatório");
    }
    return {};
}

// Kinds that get the font, size, bold, italic, wrap and rotation rows in ShowRowsFor.
bool IsText(ElementKind kind) {
    return kind == ElementKind::Label || kind == ElementKind::DataText ||
           kind == ElementKind::Memo || kind == ElementKind::SystemVariable;
}

// Kinds that get the pipeline and field rows in ShowRowsFor.
bool ReadsData(ElementKind kind) {
    return kind == ElementKind::DataText || kind == ElementKind::Memo ||
           kind == ElementKind::BarCode;
}

// The range starts at 0 for every spin. With keyboard tracking off, valueChanged fires only when
// typing is finished (Enter or leaving the box), so typing 12.5 makes one edit rather than one for
// 1, 12 and 12.5.
QDoubleSpinBox* NewSpin(QWidget* parent, const char* name, double maximum, int decimals,
                        const QString& suffix) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, maximum);
    spin->setDecimals(decimals);
    spin->setSingleStep(0.1);
    spin->setSuffix(suffix);
    spin->setKeyboardTracking(false);
    return spin;
}

// Handlers cast the chosen index straight to an enum, so the items must stay in the order of that
// enum's values.
QComboBox* NewChoice(QWidget* parent, const char* name, const QStringList& items) {
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QLatin1String(name));
    choice->addItems(items);
    return choice;
}

// Editable with NoInsert: any text can be typed and is reported through currentTextChanged, but
// typed text is never added to the list.
QComboBox* NewEditableChoice(QWidget* parent, const char* name) {
    auto* choice = new QComboBox(parent);
    choice->setObjectName(QLatin1String(name));
    choice->setEditable(true);
    choice->setInsertPolicy(QComboBox::NoInsert);
    return choice;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QLatin1String(name));
    return check;
}

// Height in pixels is the line spacing times lines plus 12; with a 15 px spacing, 3 lines give 57
// px.
QPlainTextEdit* NewTextBox(QWidget* parent, const char* name, int lines) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

// Fills a combo box without telling anyone, keeping what it shows.
void Refill(QComboBox& choice, const std::vector<std::string>& items, const std::string& current) {
    // Signals stay blocked until the function returns, so clear and addItem do not send empty or
    // passing texts to the edit handlers.
    QSignalBlocker blocker(&choice);
    choice.clear();
    for (const std::string& item : items) {
        choice.addItem(FromUtf8(item));
    }
    // An editable box shows the text even when it is not among the items; a non-editable one
    // (shiftRelativeTo_) only selects a matching item.
    choice.setCurrentText(FromUtf8(current));
}

}  // namespace

// Every editor is created with this widget as parent; form_ gets its parent only when it is added
// to the vertical layout below.
DesignerProperties::DesignerProperties(DesignerDocument& document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      form_(new QFormLayout),
      kind_(new QLabel(this)),
      name_(new QLineEdit(this)),
      left_(NewSpin(this, "left", 2000, 2, QStringLiteral(" mm"))),
      top_(NewSpin(this, "top", 2000, 2, QStringLiteral(" mm"))),
      width_(NewSpin(this, "width", 2000, 2, QStringLiteral(" mm"))),
      height_(NewSpin(this, "height", 2000, 2, QStringLiteral(" mm"))),
      text_(NewTextBox(this, "text", 3)),
      fontFamily_(NewEditableChoice(this, "fontFamily")),
      fontSize_(NewSpin(this, "fontSize", 144, 1, QStringLiteral(" pt"))),
      bold_(NewCheck(this, "bold", QStringLiteral("Negrito"))),
      italic_(NewCheck(this, "italic", QStringLiteral("Itálico"))),
      alignment_(NewChoice(
          this, "alignment",
          {QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita")})),
      wordWrap_(NewCheck(this, "wordWrap", QStringLiteral("Quebra de linha"))),
      rotation_(NewChoice(this, "rotation",
                          {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                           QStringLiteral("270°")})),
      masks_(NewTextBox(this, "masks", 2)),
      pipeline_(NewEditableChoice(this, "pipeline")),
      field_(NewEditableChoice(this, "field")),
      stretch_(NewCheck(this, "stretch", QStringLiteral("Estica"))),
      shiftRelativeTo_(NewChoice(this, "shiftRelativeTo", {})),
      pictureButtons_(new QWidget(this)),
      choosePicture_(new QPushButton(QStringLiteral("Carregar..."), pictureButtons_)),
      removePicture_(new QPushButton(QStringLiteral("Remover"), pictureButtons_)),
      scaling_(NewChoice(this, "scaling",
                         {QStringLiteral("Esticar"), QStringLiteral("Proporcional"),
                          QStringLiteral("Tamanho natural")})),
      centred_(NewCheck(this, "centred", QStringLiteral("Centralizada"))),
      moduleWidth_(NewSpin(this, "moduleWidth", 10, 3, QStringLiteral(" mm"))),
      quietZone_(new QSpinBox(this)),
      orientation_(NewChoice(this, "orientation",
                             {QStringLiteral("Horizontal"), QStringLiteral("Vertical")})),
      penWidth_(NewSpin(this, "penWidth", 10, 2, QStringLiteral(" mm"))),
      dashed_(NewCheck(this, "dashed", QStringLiteral("Tracejada"))),
      cornerRadius_(NewSpin(this, "cornerRadius", 100, 2, QStringLiteral(" mm"))),
      bandHeight_(NewSpin(this, "bandHeight", 2000, 2, QStringLiteral(" mm"))),
      bandStretch_(NewCheck(this, "bandStretch", QStringLiteral("Estica"))),
      subreportPipeline_(NewEditableChoice(this, "subreportPipeline")) {
    name_->setObjectName(QStringLiteral("name"));
    kind_->setObjectName(QStringLiteral("kind"));
    // Font size runs from 1 to 144 pt, so a zero size cannot be entered.
    fontSize_->setMinimum(1);
    fontFamily_->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                           QStringLiteral("Courier New")});
    // At the minimum, 0, the box shows this text instead of "0.000 mm".
    moduleWidth_->setSpecialValueText(QStringLiteral("ajustar à largura"));
    moduleWidth_->setSingleStep(0.05);
    quietZone_->setObjectName(QStringLiteral("quietZone"));
    // The quiet zone is counted in modules, 0 to 100.
    quietZone_->setRange(0, 100);
    masks_->setToolTip(QStringLiteral("Um formato por linha; vale o primeiro que couber no dado."));
    choosePicture_->setObjectName(QStringLiteral("choosePicture"));
    auto* pictureLayout = new QHBoxLayout(pictureButtons_);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(choosePicture_);
    pictureLayout->addWidget(removePicture_);

    // The rows keep their natural height; the room left over stays below them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addStretch(1);
    // Rows are found again by their editor widget in ShowRowsFor, so each editor must sit in
    // exactly one row; the kind row is never hidden.
    form_->addRow(QStringLiteral("Tipo:"), kind_);
    form_->addRow(QStringLiteral("Nome:"), name_);
    form_->addRow(QStringLiteral("Esquerda:"), left_);
    form_->addRow(QStringLiteral("Topo:"), top_);
    form_->addRow(QStringLiteral("Largura:"), width_);
    form_->addRow(QStringLiteral("Altura:"), height_);
    form_->addRow(QStringLiteral("Texto:"), text_);
    form_->addRow(QStringLiteral("Fonte:"), fontFamily_);
    form_->addRow(QStringLiteral("Tamanho:"), fontSize_);
    form_->addRow(QString(), bold_);
    form_->addRow(QString(), italic_);
    form_->addRow(QStringLiteral("Alinhamento:"), alignment_);
    form_->addRow(QString(), wordWrap_);
    form_->addRow(QStringLiteral("Rotação:"), rotation_);
    form_->addRow(QStringLiteral("Formato:"), masks_);
    form_->addRow(QStringLiteral("Dados:"), subreportPipeline_);
    form_->addRow(QStringLiteral("Pipeline:"), pipeline_);
    form_->addRow(QStringLiteral("Campo:"), field_);
    form_->addRow(QString(), stretch_);
    form_->addRow(QStringLiteral("Desloca com:"), shiftRelativeTo_);
    form_->addRow(QStringLiteral("Imagem:"), pictureButtons_);
    form_->addRow(QStringLiteral("Ajuste:"), scaling_);
    form_->addRow(QString(), centred_);
    form_->addRow(QStringLiteral("Módulo:"), moduleWidth_);
    form_->addRow(QStringLiteral("Margem (módulos):"), quietZone_);
    form_->addRow(QStringLiteral("Orientação:"), orientation_);
    form_->addRow(QStringLiteral("Espessura:"), penWidth_);
    form_->addRow(QString(), dashed_);
    form_->addRow(QStringLiteral("Raio dos cantos:"), cornerRadius_);
    form_->addRow(QStringLiteral("Altura da banda:"), bandHeight_);
    form_->addRow(QString(), bandStretch_);

    // The name is sent only when editing finishes, since RenameSelected raises ReportError for an
    // empty or taken name. On failure the error is shown and Load writes the stored name back into
    // the box. Nothing is sent when no element is selected.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (loading_ || document_.Selected() == nullptr) {
            return;
        }
        try {
            document_.RenameSelected(name_->text().toStdString());
        } catch (const std::exception& failure) {
            CurrentUserInterface().ShowError(failure.what());
            Load();
        }
    });
    // All four spins send the whole box, not one value. These handlers do not go through Edit, so
    // they check loading_ themselves.
    for (QDoubleSpinBox* spin : {left_, top_, width_, height_}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!loading_) {
                document_.SetSelectedBox(
                    {left_->value(), top_->value(), width_->value(), height_->value()});
            }
        });
    }
    // textChanged fires on every keystroke; the shared "text" key lets the document merge the
    // keystrokes into one step.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        Edit(QStringLiteral("text"), [this](Element& element) { element.text = text_->toPlainText().toStdString(); });
    });
    connect(fontFamily_, &QComboBox::currentTextChanged, this, [this](const QString& family) {
        Edit(QStringLiteral("fontFamily"), [&family](Element& element) {
            element.format.style.font.family = family.toStdString();
        });
    });
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        Edit(QStringLiteral("fontSize"), [size](Element& element) { element.format.style.font.sizePoints = size; });
    });
    connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
        Edit(QStringLiteral("bold"), [on](Element& element) { element.format.style.font.bold = on; });
    });
    connect(italic_, &QCheckBox::toggled, this, [this](bool on) {
        Edit(QStringLiteral("italic"), [on](Element& element) { element.format.style.font.italic = on; });
    });
    // The same row serves bar codes and text: bar codes keep their alignment in barCode, other
    // elements in format.style, as Load reads it back. Index 0, 1, 2 follow the item order left,
    // centre, right.
    connect(alignment_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit(QStringLiteral("alignment"), [index](Element& element) {
            auto alignment = static_cast<HorizontalAlignment>(index);
            if (element.kind == ElementKind::BarCode) {
                element.barCode.alignment = alignment;
            } else {
                element.format.style.alignment = alignment;
            }
        });
    });
    // The check box maps to WordWrap::On or WordWrap::Off.
    connect(wordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        Edit(QStringLiteral("wordWrap"), [on](Element& element) {
            element.format.style.wrap = on ? WordWrap::On : WordWrap::Off;
        });
    });
    connect(rotation_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit(QStringLiteral("rotation"), [index](Element& element) {
            element.format.rotation = static_cast<TextRotation>(index);
        });
    });
    // One mask per line, empty lines dropped: "a", blank, "b" gives the two masks "a" and "b".
    connect(masks_, &QPlainTextEdit::textChanged, this, [this] {
        Edit(QStringLiteral("masks"), [this](Element& element) {
            element.masks.clear();
            for (const QString& line : masks_->toPlainText().split(QLatin1Char('\n'))) {
                if (!line.isEmpty()) {
                    element.masks.push_back(line.toStdString());
                }
            }
        });
    });
    // A new pipeline means new fields, so the field list is refilled from it. During Load this is
    // skipped because Load calls LoadFields itself once loading_ is down.
    connect(pipeline_, &QComboBox::currentTextChanged, this, [this](const QString& pipeline) {
        Edit(QStringLiteral("pipeline"), [&pipeline](Element& element) { element.pipeline = pipeline.toStdString(); });
        if (!loading_) {
            LoadFields();
        }
    });
    connect(field_, &QComboBox::currentTextChanged, this, [this](const QString& field) {
        Edit(QStringLiteral("field"), [&field](Element& element) { element.field = field.toStdString(); });
    });
    connect(stretch_, &QCheckBox::toggled, this,
            [this](bool on) { Edit(QStringLiteral("stretch"), [on](Element& element) { element.stretch = on; }); });
    // Choosing the first, empty item of the list filled in Load sets an empty name.
    connect(shiftRelativeTo_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        Edit(QStringLiteral("shiftRelativeTo"), [&name](Element& element) { element.shiftRelativeTo = name.toStdString(); });
    });
    // Elements without a subreport are left unchanged by this edit.
    connect(subreportPipeline_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        Edit(QStringLiteral("subreportPipeline"), [&name](Element& element) {
            if (element.subreport) {
                element.subreport->pipeline = name.toStdString();
            }
        });
    });
    connect(choosePicture_, &QPushButton::clicked, this, &DesignerProperties::ChoosePicture);
    // Only the bytes are cleared. The button is enabled only while bytes are held; Load and
    // LoadGeometry keep that state current.
    connect(removePicture_, &QPushButton::clicked, this,
            [this] { Edit(QStringLiteral("removePicture"), [](Element& element) { element.picture.bytes.clear(); }); });
    // Index order (stretch, proportional, natural size) must match ImageScaling.
    connect(scaling_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit(QStringLiteral("scaling"), [index](Element& element) {
            element.picture.scaling = static_cast<ImageScaling>(index);
        });
    });
    // Checked means ImagePlacement::Centre, unchecked ImagePlacement::TopLeft.
    connect(centred_, &QCheckBox::toggled, this, [this](bool on) {
        Edit(QStringLiteral("centred"), [on](Element& element) {
            element.picture.placement = on ? ImagePlacement::Centre : ImagePlacement::TopLeft;
        });
    });
    connect(moduleWidth_, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Edit(QStringLiteral("moduleWidth"), [width](Element& element) { element.barCode.moduleWidthMm = width; });
    });
    connect(quietZone_, &QSpinBox::valueChanged, this, [this](int modules) {
        Edit(QStringLiteral("quietZone"), [modules](Element& element) { element.barCode.quietZoneModules = modules; });
    });
    connect(orientation_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit(QStringLiteral("orientation"), [index](Element& element) {
            element.shape.orientation = static_cast<LineOrientation>(index);
        });
    });
    connect(penWidth_, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Edit(QStringLiteral("penWidth"), [width](Element& element) { element.shape.penWidthMm = width; });
    });
    connect(dashed_, &QCheckBox::toggled, this, [this](bool on) {
        Edit(QStringLiteral("dashed"), [on](Element& element) {
            element.shape.lineStyle = on ? LineStyle::Dashed : LineStyle::Solid;
        });
    });
    connect(cornerRadius_, &QDoubleSpinBox::valueChanged, this, [this](double radius) {
        Edit(QStringLiteral("cornerRadius"), [radius](Element& element) { element.shape.cornerRadiusMm = radius; });
    });
    // Band rows go through EditBand and are visible only while a band is selected alone.
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this,
            [this](double height) { EditBand(QStringLiteral("bandHeight"), [height](Band& band) { band.heightMm = height; }); });
    connect(bandStretch_, &QCheckBox::toggled, this,
            [this](bool on) { EditBand(QStringLiteral("bandStretch"), [on](Band& band) { band.stretch = on; }); });

    // Selection and structure changes reload every editor. Changed, which property edits raise
    // too, reloads only geometry, so the box being typed in is not written over while it is
    // edited.
    connect(&document_, &DesignerDocument::SelectionChanged, this, &DesignerProperties::Load);
    connect(&document_, &DesignerDocument::StructureChanged, this, &DesignerProperties::Load);
    connect(&document_, &DesignerDocument::Changed, this, &DesignerProperties::LoadGeometry);
    // Fills the editors for whatever is selected when the panel is built.
    Load();
}

// Changes raised while loading_ is set come from Load writing values into the editors, not from
// the user, and are dropped.
void DesignerProperties::Edit(const QString& what, const std::function<void(Element&)>& change) {
    if (!loading_) {
        document_.EditSelected(what, change);
    }
}

// Same rule as Edit, for the band selected alone.
void DesignerProperties::EditBand(const QString& what, const std::function<void(Band&)>& change) {
    if (!loading_) {
        document_.EditSelectedBand(what, change);
    }
}

// With no element the kind defaults to Subreport, but every element row also requires an element,
// so then only the band rows can show. The text and alignment rows also serve bar codes.
void DesignerProperties::ShowRowsFor(const Element* element, bool bandSelected) {
    ElementKind kind = element != nullptr ? element->kind : ElementKind::Subreport;
    bool any = element != nullptr;
    bool text = any && IsText(kind);
    // setRowVisible hides the label and the field together, found by the field widget.
    auto show = [this](QWidget* editor, bool visible) { form_->setRowVisible(editor, visible); };
    for (QWidget* editor :
         {static_cast<QWidget*>(name_), static_cast<QWidget*>(left_), static_cast<QWidget*>(top_),
          static_cast<QWidget*>(width_), static_cast<QWidget*>(height_),
          static_cast<QWidget*>(shiftRelativeTo_)}) {
        show(editor, any);
    }
    show(text_, text || (any && kind == ElementKind::BarCode));
    for (QWidget* editor : {static_cast<QWidget*>(fontFamily_), static_cast<QWidget*>(fontSize_),
                            static_cast<QWidget*>(bold_), static_cast<QWidget*>(italic_),
                            static_cast<QWidget*>(wordWrap_), static_cast<QWidget*>(rotation_)}) {
        show(editor, text);
    }
    show(alignment_, text || (any && kind == ElementKind::BarCode));
    show(masks_, any && (kind == ElementKind::DataText || kind == ElementKind::Memo));
    show(subreportPipeline_, any && kind == ElementKind::Subreport);
    show(pipeline_, any && ReadsData(kind));
    show(field_, any && ReadsData(kind));
    show(stretch_, any && (kind == ElementKind::Memo || kind == ElementKind::Line ||
                           kind == ElementKind::Rectangle));
    for (QWidget* editor :
         {pictureButtons_, static_cast<QWidget*>(scaling_), static_cast<QWidget*>(centred_)}) {
        show(editor, any && kind == ElementKind::Image);
    }
    show(moduleWidth_, any && kind == ElementKind::BarCode);
    show(quietZone_, any && kind == ElementKind::BarCode);
    show(orientation_, any && kind == ElementKind::Line);
    show(dashed_, any && kind == ElementKind::Line);
    show(penWidth_, any && (kind == ElementKind::Line || kind == ElementKind::Rectangle));
    show(cornerRadius_, any && kind == ElementKind::Rectangle);
    show(bandHeight_, bandSelected);
    show(bandStretch_, bandSelected);
}

void DesignerProperties::Load() {
    // Stays raised for the whole load, so each setValue, setChecked or setText that emits a signal
    // sends no edit back.
    loading_ = true;
    const Element* element = document_.Selected();
    int band = document_.SelectedBand();
    // A band counts as selected only when no element is; SelectedBand of -1 means nothing is
    // selected.
    bool bandSelected = element == nullptr && band >= 0;
    ShowRowsFor(element, bandSelected);
    if (bandSelected) {
        // SelectedBand is used as an index into Bands(), so it must be in range here.
        const DesignerBand& entry = document_.Bands()[static_cast<std::size_t>(band)];
        kind_->setText(QStringLiteral("Banda: ") + entry.title);
        bandHeight_->setValue(entry.band->heightMm);
        bandStretch_->setChecked(entry.band->stretch);
    } else if (element == nullptr) {
        kind_->setText(QStringLiteral("Nada selecionado"));
    } else {
        // Every editor is filled whatever the kind, including those in hidden rows.
        kind_->setText(KindName(element->kind));
        name_->setText(FromUtf8(element->name));
        text_->setPlainText(FromUtf8(element->text));
        const TextStyle& style = element->format.style;
        fontFamily_->setCurrentText(FromUtf8(style.font.family));
        fontSize_->setValue(style.font.sizePoints);
        bold_->setChecked(style.font.bold);
        italic_->setChecked(style.font.italic);
        alignment_->setCurrentIndex(static_cast<int>(
            element->kind == ElementKind::BarCode ? element->barCode.alignment : style.alignment));
        wordWrap_->setChecked(style.wrap == WordWrap::On);
        rotation_->setCurrentIndex(static_cast<int>(element->format.rotation));
        QStringList masks;
        for (const std::string& mask : element->masks) {
            masks << FromUtf8(mask);
        }
        masks_->setPlainText(masks.join(QLatin1Char('\n')));
        // Pipeline names are fetched again on each load, for both pipeline boxes.
        Refill(*pipeline_, document_.PipelineNames(), element->pipeline);
        Refill(*subreportPipeline_, document_.PipelineNames(),
               element->subreport ? element->subreport->pipeline : std::string());
        stretch_->setChecked(element->stretch);
        // The list starts with an empty entry, then the other elements of the same band, the
        // element itself left out. With A, B, C in the band and B selected: "", A, C.
        std::vector<std::string> siblings{std::string()};
        for (const Element& sibling :
             document_.Bands()[static_cast<std::size_t>(band)].band->elements) {
            if (&sibling != element) {
                siblings.push_back(sibling.name);
            }
        }
        Refill(*shiftRelativeTo_, siblings, element->shiftRelativeTo);
        removePicture_->setEnabled(!element->picture.bytes.empty());
        scaling_->setCurrentIndex(static_cast<int>(element->picture.scaling));
        centred_->setChecked(element->picture.placement == ImagePlacement::Centre);
        moduleWidth_->setValue(element->barCode.moduleWidthMm);
        quietZone_->setValue(element->barCode.quietZoneModules);
        orientation_->setCurrentIndex(static_cast<int>(element->shape.orientation));
        penWidth_->setValue(element->shape.penWidthMm);
        dashed_->setChecked(element->shape.lineStyle == LineStyle::Dashed);
        cornerRadius_->setValue(element->shape.cornerRadiusMm);
    }
    // Lowered before the next two calls: LoadGeometry returns at once while loading_ is set, and
    // LoadFields raises it on its own.
    loading_ = false;
    LoadFields();
    LoadGeometry();
}

// Fields come from the element's own pipeline, or, when that is empty, from the pipeline its
// band's data elements read by default.
void DesignerProperties::LoadFields() {
    const Element* element = document_.Selected();
    if (element == nullptr) {
        return;
    }
    std::string pipeline = element->pipeline;
    if (pipeline.empty()) {
        pipeline = document_.Bands()[static_cast<std::size_t>(document_.SelectedBand())].pipeline;
    }
    // Raised as well as the blocker in Refill, for the call from the pipeline handler where
    // loading_ is down.
    loading_ = true;
    Refill(*field_, document_.FieldNames(pipeline), element->field);
    loading_ = false;
}

// Also runs after each geometry edit the spins send, writing back the box the document stored,
// such as a position cut to zero. All four spins are set with loading_ raised; otherwise the first
// setValue would send a box mixing the new left with the old other three.
void DesignerProperties::LoadGeometry() {
    const Element* element = document_.Selected();
    if (element == nullptr || loading_) {
        return;
    }
    loading_ = true;
    left_->setValue(element->box.left);
    top_->setValue(element->box.top);
    width_->setValue(element->box.width);
    height_->setValue(element->box.height);
    removePicture_->setEnabled(!element->picture.bytes.empty());
    loading_ = false;
}

// A cancelled dialog returns an empty path, and nothing changes.
void DesignerProperties::ChoosePicture() {
    QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Imagem"), QString(),
                                     QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (!path.isEmpty()) {
        ImportPicture(path);
    }
}

// The file is read and decoded once only as a check; the decoded result is discarded. A failure in
// reading or decoding shows its message and makes no edit.
void DesignerProperties::ImportPicture(const QString& path) {
    try {
        std::string picture = ReadPictureFile(path.toStdString());
        // Refused here, with the reason, rather than saved into a template that cannot be read.
        ImageLoader::FromBytes(picture);
        // The file's bytes are stored as read, not the decoded image.
        Edit(QStringLiteral("picture"),
             [&picture](Element& element) { element.picture.bytes = picture; });
    } catch (const std::exception& failure) {
        CurrentUserInterface().ShowError(failure.what());
    }
}

}  // namespace trevolan::report::gui
