/*
 * Implements the template model's behaviour: walking bands, finding elements, copying and
 * comparing elements, page sizes and validation. VisitBands walks the report's own bands and,
 * through VisitSubreportBands, every band nested in subreports at any depth. ForEachElement,
 * FindElement and Validate are all built on that walk. Validate checks the paper, margins and
 * copies first, then element names across the whole template, then each band's shift chains and
 * subreports, and last the height left for the body between the page header and footer.
 */
#include "report/template/template_model.h"

#include <unordered_map>

#include "platform/text.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// Calls visit for every band of a subreport and of the subreports inside it.
void VisitSubreportBands(Band& band, const std::function<void(Band&)>& visit) {
    for (Element& element : band.elements) {
        if (!element.subreport) {
            continue;
        }
        Subreport& subreport = *element.subreport;
        // Each inner band is itself searched for subreports, so subreports nested inside
        // subreports are reached at any depth.
        auto visitOne = [&](Band& inner) {
            visit(inner);
            VisitSubreportBands(inner, visit);
        };
        if (subreport.columnHeader) {
            visitOne(*subreport.columnHeader);
        }
        for (Group& group : subreport.groups) {
            if (group.header) {
                visitOne(*group.header);
            }
            if (group.footer) {
                visitOne(*group.footer);
            }
        }
        // The detail band is not optional, so it is always visited, even when it is empty.
        visitOne(subreport.detail);
        if (subreport.summary) {
            visitOne(*subreport.summary);
        }
    }
}

void VisitBands(ReportTemplate& reportTemplate, const std::function<void(Band&)>& visit) {
    auto visitOne = [&](Band& band) {
        visit(band);
        VisitSubreportBands(band, visit);
    };
    if (reportTemplate.pageBackground) {
        visitOne(*reportTemplate.pageBackground);
    }
    if (reportTemplate.pageHeader) {
        visitOne(*reportTemplate.pageHeader);
    }
    for (Group& group : reportTemplate.groups) {
        if (group.header) {
            visitOne(*group.header);
        }
        if (group.footer) {
            visitOne(*group.footer);
        }
    }
    visitOne(reportTemplate.detail);
    if (reportTemplate.summary) {
        visitOne(*reportTemplate.summary);
    }
    if (reportTemplate.pageFooter) {
        visitOne(*reportTemplate.pageFooter);
    }
}

void CheckShifts(const Band& band) {
    std::unordered_map<std::string, std::size_t> indexByName;
    for (std::size_t index = 0; index < band.elements.size(); ++index) {
        // Names are lowercased so that shifts match without regard to case; emplace keeps the
        // first index if two names collide.
        indexByName.emplace(LowerCase(band.elements[index].name), index);
    }
    // -1 marks an element that does not shift; otherwise the entry is the index of its anchor.
    std::vector<int> anchor(band.elements.size(), -1);
    for (std::size_t index = 0; index < band.elements.size(); ++index) {
        const Element& element = band.elements[index];
        if (element.shiftRelativeTo.empty()) {
            continue;
        }
        auto found = indexByName.find(LowerCase(element.shiftRelativeTo));
        if (found == indexByName.end()) {
            throw ReportError("O elemento \"" + element.name + "\" se desloca em relação a \"" +
                              element.shiftRelativeTo + "\", que não está na mesma banda.");
        }
        anchor[index] = static_cast<int>(found->second);
    }
    for (std::size_t start = 0; start < anchor.size(); ++start) {
        int current = anchor[start];
        // Each element's chain of anchors is followed until it ends. For example, with a shifting
        // relative to b and b relative to a, starting at a goes to b and then back to a, which
        // raises.
        for (std::size_t steps = 0; current >= 0; ++steps) {
            // The step bound catches a circle that does not pass through the starting element, as
            // in a to b to c and back to b.
            if (static_cast<std::size_t>(current) == start || steps > anchor.size()) {
                throw ReportError("O elemento \"" + band.elements[start].name +
                                  "\" se desloca em relação a si mesmo por meio de \"" +
                                  band.elements[start].shiftRelativeTo + "\".");
            }
            current = anchor[static_cast<std::size_t>(current)];
        }
    }
}

void CheckSubreports(const Band& band) {
    for (const Element& element : band.elements) {
        if (element.kind != ElementKind::Subreport) {
            continue;
        }
        if (!element.subreport) {
            throw ReportError("O sub-relatório \"" + element.name + "\" não tem definição.");
        }
        const Subreport& subreport = *element.subreport;
        if (subreport.columns < 1) {
            throw ReportError("O sub-relatório \"" + element.name +
                              "\" precisa de pelo menos uma coluna.");
        }
        // Groups and a summary are refused once there is more than one column.
        if (subreport.columns > 1 && (!subreport.groups.empty() || subreport.summary)) {
            throw ReportError("O sub-relatório \"" + element.name +
                              "\" tem várias colunas e por isso só pode ter cabeçalho de coluna "
                              "e banda de detalhe.");
        }
    }
}

}  // namespace

double ReportSettings::PageWidthMm() const {
    // Landscape swaps the sheet's sides: 210 by 297 paper gives a page width of 297.
    return orientation == PaperOrientation::Portrait ? paperWidthMm : paperHeightMm;
}

double ReportSettings::PageHeightMm() const {
    return orientation == PaperOrientation::Portrait ? paperHeightMm : paperWidthMm;
}

Element::Element(ElementKind kind, std::string name, BoxMm box)
    : kind(kind), name(std::move(name)), box(box) {}

Element::Element(const Element& other)
    : kind(other.kind),
      name(other.name),
      box(other.box),
      shiftRelativeTo(other.shiftRelativeTo),
      format(other.format),
      text(other.text),
      pipeline(other.pipeline),
      field(other.field),
      masks(other.masks),
      stretch(other.stretch),
      picture(other.picture),
      barCode(other.barCode),
      shape(other.shape),
      subreport(other.subreport ? std::make_unique<Subreport>(*other.subreport) : nullptr) {}

Element& Element::operator=(const Element& other) {
    if (this != &other) {
        // Building the full copy first means that a copy which throws leaves this element
        // unchanged.
        Element copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Element::~Element() = default;

bool Element::operator==(const Element& other) const {
    // Equal only when both subreports are missing or both exist with equal contents.
    bool sameSubreport = (subreport == nullptr) == (other.subreport == nullptr) &&
                         (subreport == nullptr || *subreport == *other.subreport);
    return kind == other.kind && name == other.name && box == other.box &&
           shiftRelativeTo == other.shiftRelativeTo && format == other.format &&
           text == other.text && pipeline == other.pipeline && field == other.field &&
           masks == other.masks && stretch == other.stretch && picture == other.picture &&
           barCode == other.barCode && shape == other.shape && sameSubreport;
}

void ReportTemplate::ForEachElement(const std::function<void(Element&)>& visit) {
    VisitBands(*this, [&](Band& band) {
        for (Element& element : band.elements) {
            visit(element);
        }
    });
}

void ReportTemplate::ForEachElement(const std::function<void(const Element&)>& visit) const {
    // The const_cast is used only to reuse the walk; the visitor receives const references.
    const_cast<ReportTemplate*>(this)->ForEachElement([&](Element& element) { visit(element); });
}

Element* ReportTemplate::FindElement(std::string_view name) {
    Element* found = nullptr;
    ForEachElement([&](Element& element) {
        // The walk continues after a match, but only the first element found in visit order is
        // kept.
        if (found == nullptr && SameText(element.name, name)) {
            found = &element;
        }
    });
    return found;
}

const Element* ReportTemplate::FindElement(std::string_view name) const {
    return const_cast<ReportTemplate*>(this)->FindElement(name);
}

void ReportTemplate::Validate() const {
    const ReportSettings& page = settings;
    if (page.paperWidthMm <= 0 || page.paperHeightMm <= 0) {
        throw ReportError("O tamanho do papel deve ser maior que zero.");
    }
    if (page.margins.left < 0 || page.margins.top < 0 || page.margins.right < 0 ||
        page.margins.bottom < 0 || page.margins.left + page.margins.right >= page.PageWidthMm() ||
        page.margins.top + page.margins.bottom >= page.PageHeightMm()) {
        throw ReportError("As margens não deixam espaço no papel.");
    }
    if (page.copies < 1) {
        throw ReportError("O número de cópias deve ser pelo menos 1.");
    }
    std::unordered_map<std::string, std::string> names;
    ForEachElement([&](const Element& element) {
        if (element.name.empty()) {
            throw ReportError("Todo elemento precisa de um nome.");
        }
        // Keyed by lowercased name, so "Total" and "total" count as the same name anywhere in the
        // template, subreports included.
        auto [where, added] = names.emplace(LowerCase(element.name), element.name);
        if (!added) {
            throw ReportError("Há dois elementos com o nome \"" + element.name + "\".");
        }
    });
    // Runs after the name check, so CheckShifts works with names already known to be unique.
    VisitBands(const_cast<ReportTemplate&>(*this), [](Band& band) {
        CheckShifts(band);
        CheckSubreports(band);
    });
    // For example, A4 portrait with the default margins leaves 297 − 12.7 = 284.3 mm; a 20 mm
    // header and a 15 mm footer leave 249.3 mm for the body.
    double bodyHeight = page.PageHeightMm() - page.margins.top - page.margins.bottom -
                        (pageHeader ? pageHeader->heightMm : 0) -
                        (pageFooter ? pageFooter->heightMm : 0);
    if (bodyHeight <= 0) {
        throw ReportError("O cabeçalho e o rodapé da página não deixam espaço para o corpo.");
    }
}

}  // namespace trevolan::report
