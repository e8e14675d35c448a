#!/usr/bin/env python3
"""Writes the DANFE report templates from the layout described here.

    tools/generate_danfe_templates.py           rewrites data/Templates/vm30|vm40/Danfe/*.rtm
    tools/generate_danfe_templates.py --check   fails when a committed template differs

Eight files: "Retrato", "Paisagem", "RetratoMedicamento" and "PaisagemMedicamento" for the
reader versions vm30 and vm40. They differ only in page orientation, in the medicine batch rows
under each item, and in the field "FRETE POR CONTA" binds (the vm30 readers have no TraDescMod).

Every length is in millimetres from the top-left corner of the band. The DANFE is drawn as
titled boxes: a frame, its caption in capitals at 6 pt and the value below it.
"""

import argparse
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
NAMESPACE = "urn:trevolan:report-template"

# Text sizes in points. The published DANFE rules ask at least 5 pt bold capitals for block
# titles, 6 pt for field titles, 12 pt bold for "DANFE" and 10 pt bold for number, series, sheet
# and the entry/exit digit.
BLOCK_TITLE_SIZE = 6
CAPTION_SIZE = 6
VALUE_SIZE = 8
ITEM_TITLE_SIZE = 5
ITEM_ROW_SIZE = 6
PEN = 0.2
THIN_PEN = 0.1

CNPJ_MASKS = ("00.000.000\\/0000\\-00;0;", "000.000.000\\-00;0;")
CEP_MASK = "00.000\\-000;0; "
NUMBER_MASK = "!000.000.000;0;"
ACCESS_KEY_MASK = "  ".join(["0000"] * 11) + ";0; "
CONTINGENCY_MASK = " ".join(["0000"] * 9) + ";0; "
PROTOCOL_MASK = "000000000000000 - ;0;"
PORTAL_ADDRESS = "www.nfe.fazenda.gov.br/portal"
RECEIPT_TEXT = ("RECEBEMOS DE {EmitNome} OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL "
                "ELETRÔNICA INDICADA AO LADO")
HOMOLOGATION_GREY = "#A6A6A6"
ROW_RULE_GREY = "#9A9A9A"


def number(value):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("\n", "&#10;").replace("\u00a0", "&#160;"))


class Node:
    """One XML element of the template: its tag, attributes in writing order and children."""

    def __init__(self, tag, attributes, children=None, content=None):
        self.tag = tag
        self.attributes = [(key, value) for key, value in attributes if value is not None]
        self.children = children or []
        self.content = content

    def write(self, lines, depth):
        indent = "  " * depth
        attributes = "".join(f' {key}="{escape(str(value))}"' for key, value in self.attributes)
        if not self.children and self.content is None:
            lines.append(f"{indent}<{self.tag}{attributes}/>")
            return
        if not self.children:
            lines.append(f"{indent}<{self.tag}{attributes}>{escape(self.content)}</{self.tag}>")
            return
        lines.append(f"{indent}<{self.tag}{attributes}>")
        for child in self.children:
            child.write(lines, depth + 1)
        lines.append(f"{indent}</{self.tag}>")


class Comment:
    def __init__(self, text):
        self.text = text

    def write(self, lines, depth):
        lines.append(f"{'  ' * depth}<!-- {self.text} -->")


def text_look(size, bold=False, align=None, wrap=None, colour=None, rotation=None, clip=None):
    return [("size", number(size)), ("bold", "true" if bold else None),
            ("colour", colour), ("align", align),
            ("wrap", None if wrap is None else ("true" if wrap else "false")),
            ("clip", None if clip is None else ("true" if clip else "false")),
            ("rotation", rotation)]


def placement(name, x, y, w, h, shift=None):
    return [("name", name), ("left", number(x)), ("top", number(y)), ("width", number(w)),
            ("height", number(h)), ("shiftRelativeTo", shift)]


class Band:
    """A band under construction; every element's name must be unique in its template."""

    def __init__(self, tag, height, stretch=False, print_when=None):
        self.tag = tag
        self.height = height
        self.stretch = stretch
        self.print_when = print_when
        self.children = []
        # Elements added while set move down with the element of this name.
        self.shift = None

    def comment(self, text):
        self.children.append(Comment(text))

    def label(self, name, x, y, w, h, text, size=CAPTION_SIZE, bold=False, align=None,
              wrap=None, colour=None, rotation=None):
        self.children.append(Node("Label", placement(name, x, y, w, h, self.shift) +
                                  text_look(size, bold, align, wrap, colour, rotation) +
                                  [("text", text)]))

    def data(self, name, x, y, w, h, field=None, text=None, masks=(), size=VALUE_SIZE,
             bold=False, align=None, wrap=None, colour=None, rotation=None, clip=None,
             shrink=False):
        self.children.append(Node("DataText", placement(name, x, y, w, h, self.shift) +
                                  text_look(size, bold, align, wrap, colour, rotation, clip) +
                                  [("shrinkToFit", "true" if shrink else None),
                                   ("field", field), ("text", text)],
                                  [Node("Mask", [], content=mask) for mask in masks]))

    def memo(self, name, x, y, w, h, field, size=ITEM_ROW_SIZE, align=None, stretch=False,
             shift=None, shrink=False):
        self.children.append(Node("Memo", placement(name, x, y, w, h, shift or self.shift) +
                                  text_look(size, align=align) +
                                  [("shrinkToFit", "true" if shrink else None),
                                   ("field", field), ("stretch", "true" if stretch else None)]))

    def page_numbers(self, name, x, y, w, h, text, size, bold=False, align=None):
        self.children.append(Node("SystemVariable", placement(name, x, y, w, h, self.shift) +
                                  text_look(size, bold, align) + [("format", text)]))

    def image(self, name, x, y, w, h):
        self.children.append(Node("Image", placement(name, x, y, w, h, self.shift) +
                                  [("scaling", "Stretch")]))

    def bar_code(self, name, x, y, w, h, field):
        self.children.append(Node("BarCode", placement(name, x, y, w, h, self.shift) +
                                  [("field", field)]))

    def box(self, name, x, y, w, h, pen=PEN, stretch=False):
        self.children.append(Node("Rectangle", placement(name, x, y, w, h, self.shift) +
                                  [("penWidth", number(pen)),
                                   ("stretchWithBand", "true" if stretch else None)]))

    def horizontal_rule(self, name, x, y, w, pen=PEN, dashed=False, colour=None):
        self.children.append(Node("Line", placement(name, x, y, w, 0, self.shift) +
                                  [("penWidth", number(pen)),
                                   ("style", "Dashed" if dashed else None),
                                   ("colour", colour)]))

    def vertical_rule(self, name, x, y, h, pen=PEN, stretch=False, dashed=False):
        self.children.append(Node("Line", placement(name, x, y, 0, h, self.shift) +
                                  [("orientation", "Vertical"), ("penWidth", number(pen)),
                                   ("style", "Dashed" if dashed else None),
                                   ("stretchWithBand", "true" if stretch else None)]))

    def subreport(self, name, x, y, w, h, pipeline, detail, column_header=None, summary=None,
                  columns=None, column_gap=None, keep_together=False, shift=None):
        children = []
        if column_header:
            children.append(column_header.node())
        children.append(detail.node())
        if summary:
            children.append(summary.node())
        self.children.append(Node(
            "Subreport",
            placement(name, x, y, w, h, shift or self.shift) +
            [("pipeline", pipeline), ("columns", columns),
             ("columnGap", None if column_gap is None else number(column_gap)),
             ("keepTogether", "true" if keep_together else None)],
            children))

    def node(self):
        return Node(self.tag, [("height", number(self.height)),
                               ("stretch", "true" if self.stretch else None),
                               ("printWhen", self.print_when)], self.children)

    # A titled box: the frame, its caption and (when bound) its value.
    def field_box(self, name, x, y, w, h, caption, field=None, text=None, masks=(),
                  align=None, size=VALUE_SIZE, bold=False):
        self.box(f"box{name}", x, y, w, h)
        self.label(f"lbl{name}", x + 0.7, y + 0.3, w - 1.4, 2.6, caption)
        if field or text:
            self.data(f"txt{name}", x + 0.7, y + 3.1, w - 1.4, h - 3.4, field=field, text=text,
                      masks=masks, align=align, size=size, bold=bold)

    def block_title(self, name, x, y, w, text):
        self.label(f"lbl{name}", x, y + 0.3, w, 2.6, text, size=BLOCK_TITLE_SIZE, bold=True)

    # A row of titled boxes side by side from x; each field is
    # (name, caption, width, binding) with binding a dict of field_box arguments.
    def field_row(self, x, y, h, fields):
        for name, caption, width, binding in fields:
            self.field_box(name, x, y, width, h, caption, **binding)
            x += width


def bound(field=None, **more):
    return dict(field=field, **more)


def centred(field):
    return dict(field=field, align="Centre")


class Layout:
    """The geometry that differs between portrait and landscape."""

    def __init__(self, landscape):
        self.landscape = landscape
        # The printable area is 197.3 mm wide in portrait and 284.3 mm in landscape; a strip
        # along the right edge is kept free for the rotated contingency phrase, and in landscape
        # a strip along the left edge carries the receipt stub.
        self.left = 20 if landscape else 0
        self.width = 260 if landscape else 193
        self.right = self.left + self.width
        self.printable_width = 284.3 if landscape else 197.3
        self.printable_height = 197.3 if landscape else 284.3
        self.row = 7.5 if landscape else 8


# Widths of texts of fixed form in Liberation Sans (the face fontconfig gives for Arial), used to
# put a label and its value side by side: "Nº" and a nine-digit number at 10 pt bold, a postal
# code at 8 pt bold, and a blank at each size.
NUMBER_LABEL_WIDTH = 3.83
NUMBER_VALUE_WIDTH = 19.61
BLANK_10PT = 0.98
CEP_VALUE_WIDTH = 14.28
BLANK_8PT = 0.78


# "Nº" and the invoice number, centred as a pair along a line of the given length. Returns the
# label's and the value's stretches along the line.
def number_stretches(length):
    start = (length - NUMBER_LABEL_WIDTH - BLANK_10PT - NUMBER_VALUE_WIDTH) / 2
    label_end = start + NUMBER_LABEL_WIDTH
    value_start = label_end + BLANK_10PT
    return (0.5, label_end), (value_start, length - 0.5)


def invoice_number(band, suffix, x, y, width, height):
    (label_from, label_to), (value_from, value_to) = number_stretches(width)
    band.label(f"lblNumero{suffix}", x + label_from, y, label_to - label_from, height, "Nº",
               size=10, bold=True, align="Right")
    band.data(f"txtNumero{suffix}", x + value_from, y, value_to - value_from, height, field="nNF",
              masks=(NUMBER_MASK,), size=10, bold=True)


# The same turned by 90 degrees: the line runs up the box from its bottom edge.
def invoice_number_upwards(band, suffix, x, y, width, height):
    (label_from, label_to), (value_from, value_to) = number_stretches(height)
    bottom = y + height
    band.label(f"lblNumero{suffix}", x, bottom - label_to, width, label_to - label_from, "Nº",
               size=10, bold=True, align="Right", rotation=90)
    band.data(f"txtNumero{suffix}", x, bottom - value_to, width, value_to - value_from,
              field="nNF", masks=(NUMBER_MASK,), size=10, bold=True, rotation=90)


# The receipt stub across the top of the page (portrait).
def receipt_stub_across(band, layout):
    band.comment("Receipt stub")
    x, w = layout.left, layout.width
    number_width = 38
    text_width = w - number_width
    band.box("boxRecebemos", x, 0, text_width, 7.5)
    band.data("txtRecebemos", x + 0.7, 0.6, text_width - 1.4, 6.5, text=RECEIPT_TEXT, size=6,
              wrap=True)
    band.field_box("DataRecebimento", x, 7.5, 40, 7.5, "DATA DE RECEBIMENTO")
    band.field_box("Assinatura", x + 40, 7.5, text_width - 40, 7.5,
                   "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR")
    nx = x + text_width
    band.box("boxCanhotoNFe", nx, 0, number_width, 15)
    band.label("lblCanhotoNFe", nx, 0.8, number_width, 5, "NF-e", size=12, bold=True,
               align="Centre")
    invoice_number(band, "Canhoto", nx, 6.0, number_width, 4.3)
    band.data("txtCanhotoSerie", nx, 10.3, number_width, 4.3, text="SÉRIE : {Serie}", size=10,
              bold=True, align="Centre")
    band.horizontal_rule("linCorte", x, 16.25, w, dashed=True)


# The receipt stub along the left edge of the page, read from bottom to top (landscape).
def receipt_stub_along(band, layout):
    band.comment("Receipt stub along the left edge, read from bottom to top")
    height = layout.printable_height
    number_height = 40
    band.box("boxCanhotoNFe", 0, 0, 17, number_height)
    band.label("lblCanhotoNFe", 0.8, 0, 5, number_height, "NF-e", size=12, bold=True,
               align="Centre", rotation=90)
    invoice_number_upwards(band, "Canhoto", 6.2, 0, 4.5, number_height)
    band.data("txtCanhotoSerie", 11.2, 0, 4.5, number_height, text="SÉRIE : {Serie}",
              size=10, bold=True, align="Centre", rotation=90)
    rest = height - number_height
    band.box("boxRecebemos", 0, number_height, 8.5, rest)
    band.data("txtRecebemos", 0.6, number_height + 0.7, 7.3, rest - 1.4, text=RECEIPT_TEXT,
              size=6, wrap=True, rotation=90)
    signature = rest - 45
    band.box("boxAssinatura", 8.5, number_height, 8.5, signature)
    band.label("lblAssinatura", 8.8, number_height + 0.7, 2.6, signature - 1.4,
               "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", rotation=90)
    band.box("boxDataRecebimento", 8.5, number_height + signature, 8.5, 45)
    band.label("lblDataRecebimento", 8.8, number_height + signature + 0.7, 2.6, 43.6,
               "DATA DE RECEBIMENTO", rotation=90)
    band.vertical_rule("linCorte", 18.5, 0, height, dashed=True)


# Issuer, DANFE title, access key and authorisation boxes, then the rows of the nature of the
# operation, the protocol and the issuer's registrations.
def identification(band, layout, top):
    x = layout.left
    height = 38
    if layout.landscape:
        issuer_width, title_width = 105, 40
    else:
        issuer_width, title_width = 80, 32
    key_width = layout.width - issuer_width - title_width

    band.comment("Issuer")
    band.box("boxEmitente", x, top, issuer_width, height)
    band.data("txtEmitNome", x + 1.5, top + 0.8, issuer_width - 3, 14.8, field="EmitNome",
              size=12, bold=True, align="Centre", wrap=True)
    band.image("ppImage1", x + 1.5, top + 16.2, 27, 17.7)
    # Right-aligned, so a long line runs towards the logo rather than out of the box. The
    # complement leads the district's line: an empty one leaves a leading blank there, which
    # right alignment hides, where a trailing one would push the line off the right edge.
    address = [
        ("txtEmitEnd", dict(field="EmitEnd")),
        ("txtEmitBairro", dict(text="{EmitComplemento} {EmitBairro}")),
        ("txtEmitMun", dict(text="{EmitMun} - {EmitUF}")),
        ("txtEmitCep", dict(field="EmitCep", masks=(CEP_MASK,))),
        ("txtEmitFone", dict(text="TEL/FAX: {EmitFone}")),
    ]
    right = x + issuer_width - 1.5
    for index, (name, binding) in enumerate(address):
        line_top = top + 16.4 + index * 3.45
        left = x + 1.5
        if name == "txtEmitCep":
            left = right - CEP_VALUE_WIDTH - 0.2
            band.label("lblEmitCep", x + 1.5, line_top, left - BLANK_8PT - x - 1.5, 3.4,
                       "CEP:", size=8, bold=True, align="Right")
        band.data(name, left, line_top, right - left, 3.4, size=8, bold=True, align="Right",
                  **binding)

    band.comment("DANFE title, entry or exit, number, series and sheet")
    tx = x + issuer_width
    band.box("boxDanfe", tx, top, title_width, height)
    band.label("lblDanfe", tx, top + 0.8, title_width, 5.8, "DANFE", size=14, bold=True,
               align="Centre")
    for index, text in enumerate(("DOCUMENTO AUXILIAR", "DA NOTA FISCAL ", "ELETRÔNICA")):
        band.label(f"lblDanfeLinha{index + 1}", tx, top + 6.6 + index * 2.9, title_width, 2.9,
                   text, size=7, align="Centre")
    digit_x = tx + title_width - 9.5
    band.label("lblEntrada", tx + 2, top + 16.2, digit_x - tx - 2.5, 2.9, "0 - Entrada", size=7)
    band.label("lblSaida", tx + 2, top + 19.2, digit_x - tx - 2.5, 2.9, "1 - Saída", size=7)
    band.box("boxTpNF", digit_x, top + 16.0, 6, 6)
    band.data("txtnTpNF", digit_x, top + 16.6, 6, 4.9, field="nTpNF", size=12, bold=True,
              align="Centre")
    invoice_number(band, "", tx, top + 23.2, title_width, 4.3)
    band.data("txtSerie", tx, top + 27.5, title_width, 4.3, text="SÉRIE : {Serie}", size=10,
              bold=True, align="Centre")
    band.page_numbers("varFolha", tx, top + 31.8, title_width, 4.3, "FOLHA: {page}/{pages}",
                      size=10, bold=True, align="Centre")

    band.comment("Access key, the portal note and the contingency data")
    kx = x + issuer_width + title_width
    inner = key_width - 1.4
    band.box("boxCodBarra", kx, top, key_width, 12)
    band.bar_code("barCodBarra", kx + 2, top + 1.2, key_width - 4, 9.6, "CodBarra")
    band.field_box("ChaveAcesso", kx, top + 12, key_width, 7, "CHAVE DE ACESSO", field="CodBarra",
                   masks=(ACCESS_KEY_MASK,), align="Centre", size=7.5 if layout.landscape else 7,
                   bold=True)
    band.box("boxConsulta", kx, top + 19, key_width, 8)
    note = ("Consulta de autenticidade no portal nacional da NF-e", PORTAL_ADDRESS,
            "ou no site da Sefaz Autorizadora")
    for index, text in enumerate(note):
        band.label(f"lblConsulta{index + 1}", kx + 0.7, top + 19.4 + index * 2.45, inner, 2.5,
                   text, size=6, align="Centre", bold=index == 1)
    band.box("boxDadosNFe", kx, top + 27, key_width, 11)
    band.label("lblDadosNFe", kx + 0.7, top + 27.3, inner, 2.6, "DADOS DA NF-e")
    band.bar_code("barCodBarraDadosNFe", kx + 2, top + 29.8, key_width - 4, 4.6, "CodBarraDadosNFe")
    band.data("txtDadosNFe", kx + 0.7, top + 34.6, inner, 3.2, field="CodBarraDadosNFe",
              masks=(CONTINGENCY_MASK,), size=7, bold=True, align="Centre")

    row = top + height
    band.comment("Nature of the operation, authorisation protocol and registrations")
    nature_width = issuer_width + title_width
    band.field_box("NatOper", x, row, nature_width, 7, "NATUREZA DA OPERAÇÃO", field="NatOper")
    band.box("boxProtocolo", kx, row, key_width, 7)
    band.label("lblProtocolo", kx + 0.7, row + 0.3, inner, 2.6, "PROTOCOLO DE AUTORIZAÇÃO DE USO")
    # The number keeps its own mask; the receipt time follows it from the middle of the box.
    middle = kx + key_width * 0.48
    band.data("txtnProt", kx + 0.7, row + 3.1, middle - kx - 0.7, 3.6, field="nProt",
              masks=(PROTOCOL_MASK,), align="Right")
    band.data("txtdhRecbto", middle, row + 3.1, kx + key_width - 0.7 - middle, 3.6,
              field="dhRecbto")
    row += 7
    third = layout.width / 3
    band.field_row(x, row, 7, [
        ("EmitIE", "INSCRIÇÃO ESTADUAL", third, bound("EmitIE")),
        ("EmitIEST", "INSCRIÇÃO ESTADUAL SUB. TRIBUTARIA", third, bound("EmitIEST")),
        ("EmitCNPJ", "CNPJ", layout.width - 2 * third, bound("EmitCNPJ", masks=CNPJ_MASKS)),
    ])


def page_header(layout):
    band = Band("PageHeader", 53 if layout.landscape else 70.9)
    top = 0
    if not layout.landscape:
        receipt_stub_across(band, layout)
        top = 17.5
    identification(band, layout, top)
    return band


def page_background(layout):
    band = Band("PageBackground", 0)
    if layout.landscape:
        receipt_stub_along(band, layout)
    band.comment("Test-environment phrase across the items, behind everything")
    band.data("txtFraseHomologacao", layout.left, 122 if layout.landscape else 186,
              layout.width, 31, field="FraseHomologacao", size=36, bold=True, align="Centre",
              wrap=True, colour=HOMOLOGATION_GREY)
    band.comment("Contingency phrase along the right edge, read from top to bottom")
    band.data("txtFraseContingencia", layout.right + 0.5, 1, layout.printable_width -
              layout.right - 0.5, layout.printable_height - 2, field="FraseContingencia",
              size=9, align="Centre", rotation=270)
    return band


def billing_subreport(band, layout, top, rows_reserved):
    columns, gap = 4, 2
    width = (layout.width - gap * (columns - 1)) / columns
    number_width = width * 0.34
    date_width = width * 0.32
    value_width = width - number_width - date_width
    header = Band("ColumnHeader", 3.4)
    header.box("boxColunaDuplicata", 0, 0, width, 3.4, pen=THIN_PEN)
    header.label("lblNumDuplicata", 0.5, 0.3, number_width - 0.5, 3, "Número", size=7,
                 align="Centre")
    header.label("lblDtVencimento", number_width, 0.3, date_width, 3, "Data Vcto.", size=7,
                 align="Centre")
    header.label("lblValorDuplicata", number_width + date_width + 0.5, 0.3, value_width - 1, 3,
                 "Valor", size=7)
    detail = Band("Detail", 3.1)
    detail.box("boxDuplicata", 0, 0, width, 3.1, pen=THIN_PEN)
    detail.data("txtNumDuplicata", 0.5, 0.3, number_width - 0.5, 2.6, field="NumDuplicata",
                size=6, align="Centre")
    detail.data("txtDtVencimento", number_width, 0.3, date_width, 2.6, field="DtVencimento",
                size=6, align="Centre")
    detail.data("txtValorDuplicata", number_width + date_width + 0.5, 0.3, value_width - 1, 2.6,
                field="ValorDuplicata", size=6)
    band.subreport("subCobranca", layout.left, top, layout.width, 3.4 + 3.1 * rows_reserved,
                   "DadosCobranca", detail, column_header=header, columns=columns,
                   column_gap=gap, keep_together=True)
    return 3.4 + 3.1 * rows_reserved


def invoice_header(layout, freight_field):
    band = Band("Header", 72 if layout.landscape else 94.5, stretch=True)
    x, w, row = layout.left, layout.width, layout.row
    y = 0
    band.comment("Recipient")
    band.block_title("Destinatario", x, y, w, "DESTINATÁRIO/REMETENTE")
    y += 2.8
    name = ("DestNome", "NOME/RAZÃO SOCIAL")
    cnpj = ("DestCNPJ", "CNPJ/CPF")
    if layout.landscape:
        rows = [
            [(*name, 109, bound("DestNome")),
             (*cnpj, 38, bound("DestCNPJ", masks=CNPJ_MASKS)),
             ("DestIE", "INSCRIÇÃO ESTADUAL", 32, bound("DestIE")),
             ("DtEmissao", "DATA DA EMISSÃO", 27, bound("DtEmissao")),
             ("DtSaida", "DATA DE SAÍDA/ENTRADA", 30, bound("DtSaida")),
             ("hSaida", "HORA DE SAÍDA", 24, bound("hSaida"))],
            [("DestEnd", "ENDEREÇO", 92, dict(text="{DestEnd} {DestComplemento}")),
             ("DestBairro", "BAIRRO/DISTRITO", 48, bound("DestBairro")),
             ("DestCep", "CEP", 22, bound("DestCep", masks=(CEP_MASK,))),
             ("DestMun", "MUNICÍPIO", 52, bound("DestMun")),
             ("DestUF", "UF", 10, bound("DestUF")),
             ("DestFoneFax", "FONE/FAX", 36, bound("DestFoneFax"))],
        ]
    else:
        rows = [
            [(*name, 110, bound("DestNome")),
             (*cnpj, 45, bound("DestCNPJ", masks=CNPJ_MASKS)),
             ("DtEmissao", "DATA DA EMISSÃO", 38, bound("DtEmissao"))],
            [("DestEnd", "ENDEREÇO", 88, dict(text="{DestEnd} {DestComplemento}")),
             ("DestBairro", "BAIRRO/DISTRITO", 45, bound("DestBairro")),
             ("DestCep", "CEP", 22, bound("DestCep", masks=(CEP_MASK,))),
             ("DtSaida", "DATA DE SAÍDA/ENTRADA", 38, bound("DtSaida"))],
            [("DestMun", "MUNICÍPIO", 73, bound("DestMun")),
             ("DestFoneFax", "FONE/FAX", 37, bound("DestFoneFax")),
             ("DestUF", "UF", 10, bound("DestUF")),
             ("DestIE", "INSCRIÇÃO ESTADUAL", 35, bound("DestIE")),
             ("hSaida", "HORA DE SAÍDA", 38, bound("hSaida"))],
        ]
    for fields in rows:
        band.field_row(x, y, row, fields)
        y += row

    band.comment("Bills in four columns, across then down; the blocks below move down as they grow")
    y += 1
    band.block_title("Fatura", x, y, w, "FATURA/DUPLICATA")
    y += 2.8
    y += billing_subreport(band, layout, y, 2 if layout.landscape else 3)
    band.shift = "subCobranca"

    band.comment("Taxes")
    y += 1
    band.block_title("CalculoImposto", x, y, w, "CÁLCULO DO IMPOSTO")
    y += 2.8
    if layout.landscape:
        first_widths, second_widths = [52] * 5, [40, 40, 40, 50, 40, 50]
    else:
        first_widths, second_widths = [38.6] * 5, [29, 29, 29, 38, 29, 39]
    band.field_row(x, y, row, [
        (key, caption, width, centred(key)) for (key, caption), width in zip([
            ("BaseCalcIcms", "BASE DE CÁLCULO DE ICMS"),
            ("ValorIcms", "VALOR DO ICMS"),
            ("BaseCalcIcmsSubs", "BASE DE CÁLCULO ICMS ST"),
            ("ValorIcmsSubs", "VALOR DO ICMS SUBSTITUIÇÃO"),
            ("ValorTotProd", "VALOR TOTAL DOS PRODUTOS")], first_widths)])
    y += row
    band.field_row(x, y, row, [
        (key, caption, width, centred(key)) for (key, caption), width in zip([
            ("ValorFrete", "VALOR DO FRETE"),
            ("ValorSeguro", "VALOR DO SEGURO"),
            ("Desconto", "DESCONTO"),
            ("OutrasDesp", "OUTRAS DESPESAS ACESSÓRIAS"),
            ("ValorIPI", "VALOR DO IPI"),
            ("ValorTotNota", "VALOR TOTAL DA NOTA")], second_widths)])
    y += row

    band.comment("Carrier and volumes")
    y += 1
    band.block_title("Transportador", x, y, w, "TRANSPORTADOR/VOLUMES TRANSPORTADOS")
    y += 2.8
    carrier = [
        ("TraNome", "RAZÃO SOCIAL", bound("TraNome")),
        ("FretePorConta", "FRETE POR CONTA", bound(freight_field)),
        ("VeiCodigoANTT", "CÓDIGO ANTT", bound("VeiCodigoANTT")),
        ("VeiPlaca", "PLACA DO VEÍCULO", bound("VeiPlaca")),
        ("VeiUF", "UF", bound("VeiUF")),
        ("TraCNPJ", "CNPJ/CPF", bound("TraCNPJ", masks=CNPJ_MASKS)),
    ]
    address = [
        ("TraEnd", "ENDEREÇO", bound("TraEnd")),
        ("TraMun", "MUNICÍPIO", bound("TraMun")),
        ("TraUF", "UF", bound("TraUF")),
        ("TraIE", "INSCRIÇÃO ESTADUAL", bound("TraIE")),
    ]
    volumes = [
        ("VolQuantidade", "QUANTIDADE", bound("VolQuantidade")),
        ("VolEspecie", "ESPÉCIE", bound("VolEspecie")),
        ("VolMarca", "MARCA", bound("VolMarca")),
        ("VolNumeracao", "NUMERAÇÃO", bound("VolNumeracao")),
        ("VolPesoBruto", "PESO BRUTO", bound("VolPesoBruto")),
        ("VolPesoLiquido", "PESO LIQUIDO", bound("VolPesoLiquido")),
    ]

    def with_widths(fields, widths):
        return [(key, caption, width, binding)
                for (key, caption, binding), width in zip(fields, widths)]

    if layout.landscape:
        rows = [with_widths(carrier + [address[3]], [75, 28, 25, 25, 10, 42, 55]),
                with_widths(address[:3] + volumes, [70, 42, 10, 20, 24, 24, 24, 23, 23])]
    else:
        rows = [with_widths(carrier, [68, 30, 22, 22, 9, 42]),
                with_widths(address, [83, 52, 9, 49]),
                with_widths(volumes, [25, 35, 35, 33, 32.5, 32.5])]
    for fields in rows:
        band.field_row(x, y, row, fields)
        y += row
    band.shift = None
    return band


class Column:
    def __init__(self, key, width, titles, binding, align=None, specimen=None):
        self.key = key
        self.width = width
        # One title, or two stacked ones.
        self.titles = titles
        self.binding = binding
        self.align = align
        # Numbers print on one line: the widest value the column is sized for (wider ones
        # shrink their font).
        self.specimen = specimen


# Advance widths of Liberation Sans in ems: digits, and the "." and "," of formatted numbers.
DIGIT_EM = 0.556
SEPARATOR_EM = 0.278
MM_PER_POINT = 25.4 / 72
# A cell's text keeps 0.4 mm from the rules on either side.
CELL_PADDING = 0.8


def number_column_width(specimen):
    ems = sum(DIGIT_EM if character.isdigit() else SEPARATOR_EM for character in specimen)
    width = ems * ITEM_ROW_SIZE * MM_PER_POINT + CELL_PADDING
    return math.ceil(width * 2) / 2


def item_columns(layout):
    # Least widths: code, description, NCM, CST, CFOP, unit, quantity, unit value, total, ICMS
    # base, ICMS value, IPI value, ICMS rate, IPI rate. Number columns widen to their specimen
    # and the description takes what is left.
    if layout.landscape:
        widths = [20, 86, 14, 8, 9, 9, 17, 18, 18, 17, 14, 13, 8.5, 8.5]
    else:
        widths = [16.5, 0, 12, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0]
    money = "9.999.999,99"
    tax = "999.999,99"
    specs = [
        ("Codigo", ("COD.", "PROD."), "ItemCodigo", None, None),
        ("Descricao", ("DESCRIÇÃO DO PRODUTO/SERVIÇO",), "ItemDescricao", None, None),
        ("NCM", ("NCM", "SH"), "ItemNCM", "Centre", "99999999"),
        ("CST", ("CST",), None, None, None),
        ("CFOP", ("CFOP",), "ItemCFOP", "Centre", "9999"),
        ("Unidade", ("UNID.",), "ItemUnidade", "Centre", None),
        # Quantities carry up to four decimals and unit values up to ten.
        ("Quantidade", ("QUANT.",), "ItemQuantidade", "Right", "999.999,9999"),
        ("VUnit", ("VALOR UNITARIO",), "ItemVUnit", "Right", "999,9900000000"),
        ("VTotal", ("VALOR TOTAL",), "ItemVTotal", "Right", money),
        ("BCalcIcms", ("B.CALC. ICMS",), "ItemBCalcIcms", "Right", money),
        ("VIcms", ("VALOR ICMS",), "ItemVIcms", "Right", tax),
        ("VIPI", ("VALOR IPI",), "ItemVIPI", "Right", tax),
        ("AliqIcms", ("ICMS",), "ItemAliqIcms", "Centre", "99,9999"),
        ("AliqIPI", ("IPI",), "ItemAliqIPI", "Centre", "99,9999"),
    ]
    columns = [Column(key, width, titles, field, align, specimen)
               for (key, titles, field, align, specimen), width in zip(specs, widths)]
    for column in columns:
        if column.specimen:
            column.width = max(column.width, number_column_width(column.specimen))
    if not layout.landscape:
        description = columns[1]
        description.width = layout.width - sum(column.width for column in columns
                                               if column is not description)
    if abs(sum(column.width for column in columns) - layout.width) > 1e-6:
        raise SystemExit("the item columns do not fill the table's width")
    return columns


ITEM_HEADER_TOP = 3.6
ITEM_HEADER_HEIGHT = 6.4
ITEM_ROW_HEIGHT = 3
# A row's texts start a little below its rule and keep as much room under their last line.
ITEM_TEXT_TOP = 0.25
ITEM_LINE = 2.45


def item_column_header(layout, columns):
    band = Band("ColumnHeader", ITEM_HEADER_TOP + ITEM_HEADER_HEIGHT)
    band.block_title("DadosProduto", 0, 0.6, layout.width, "DADOS DO PRODUTO/SERVIÇO")
    top, height = ITEM_HEADER_TOP, ITEM_HEADER_HEIGHT
    band.box("boxTitulosItens", 0, top, layout.width, height)
    rates = columns[-2:]
    rates_x = layout.width - rates[0].width - rates[1].width
    half = top + 2.9
    x = 0
    for index, column in enumerate(columns):
        if index > 0 and column not in rates:
            band.vertical_rule(f"linTitulo{column.key}", x, top, height)
        if column in rates:
            if column is rates[1]:
                band.vertical_rule(f"linTitulo{column.key}", x, half, height - 2.9)
            band.label(f"lblTitulo{column.key}", x + 0.3, half + 0.8, column.width - 0.6, 2.2,
                       column.titles[0], size=ITEM_TITLE_SIZE, align="Centre")
        elif len(column.titles) == 2:
            for line, title in enumerate(column.titles):
                band.label(f"lblTitulo{column.key}{line + 1}", x + 0.3, top + 0.9 + line * 2.3,
                           column.width - 0.6, 2.2, title, size=ITEM_TITLE_SIZE, align="Centre")
        else:
            band.label(f"lblTitulo{column.key}", x + 0.3, top + 2.1, column.width - 0.6, 2.2,
                       column.titles[0], size=ITEM_TITLE_SIZE, align="Centre")
        x += column.width
    band.vertical_rule("linTituloAliquotas", rates_x, top, height)
    band.label("lblTituloAliquotas", rates_x + 0.3, top + 0.6, layout.width - rates_x - 0.6, 2.2,
               "ALIQUOTAS", size=ITEM_TITLE_SIZE, align="Centre")
    band.horizontal_rule("linTituloAliquotas2", rates_x, half, layout.width - rates_x)
    return band


# One batch per row under the item's notes, in as many lines as the column needs; a label and
# its value never part at the end of a line.
def medicine_batches(band, x, width, lines):
    height = lines * ITEM_LINE
    # The reader gives an item without batches one record that holds only the item number:
    # it prints no line.
    detail = Band("Detail", height + 0.1, print_when="{nLote}{qLote}{dFab}{dVal}{vPMC}")
    detail.data("txtLote", 0.4, 0, width - 0.8, height, size=ITEM_ROW_SIZE, wrap=True,
                text="LOTE:\u00a0{nLote}  QTDE:\u00a0{qLote}  FAB.:\u00a0{dFab}  "
                     "VAL.:\u00a0{dVal}  PMC:\u00a0R$\u00a0{vPMC}")
    band.subreport("subLotes", x, ITEM_TEXT_TOP + ITEM_LINE, width, 0, "DadosLotesMedicamento",
                   detail, shift="memItemObs")


def item_row(layout, columns, medicine):
    band = Band("Detail", ITEM_ROW_HEIGHT, stretch=True)
    band.horizontal_rule("linItem", 0, 0, layout.width, pen=THIN_PEN, dashed=True,
                         colour=ROW_RULE_GREY)
    x = 0
    for column in columns:
        band.vertical_rule(f"linItem{column.key}", x, 0, ITEM_ROW_HEIGHT, stretch=True)
        inner_x, inner_width = x + 0.4, column.width - 0.8
        if column.key == "CST":
            # The origin digit is followed by the tax situation code.
            split = x + 2.4
            band.data("txtItemORIG", inner_x, ITEM_TEXT_TOP, split - inner_x, ITEM_LINE,
                      field="ItemORIG", size=ITEM_ROW_SIZE, align="Right")
            band.data("txtItemCST", split, ITEM_TEXT_TOP, x + column.width - split - 0.3,
                      ITEM_LINE, field="ItemCST", size=ITEM_ROW_SIZE)
        elif column.specimen:
            # Never cut nor broken over lines: a value wider than the cell prints smaller.
            band.data(f"txt{column.binding}", inner_x, ITEM_TEXT_TOP, inner_width, ITEM_LINE,
                      field=column.binding, size=ITEM_ROW_SIZE, align=column.align, clip=False,
                      shrink=True)
        else:
            # A code made of digits shrinks rather than break; longer codes still wrap.
            band.memo(f"mem{column.binding}", inner_x, ITEM_TEXT_TOP, inner_width, ITEM_LINE,
                      column.binding, align=column.align, stretch=True,
                      shrink=column.key == "Codigo")
        if column.key == "Descricao":
            band.memo("memItemObs", inner_x, ITEM_TEXT_TOP + ITEM_LINE, inner_width, 0,
                      "ItemObs", stretch=True, shift="memItemDescricao")
            if medicine:
                # The narrower portrait description takes a batch in three lines.
                medicine_batches(band, x, column.width, 2 if layout.landscape else 3)
        x += column.width
    band.vertical_rule("linItemFim", layout.width, 0, ITEM_ROW_HEIGHT, stretch=True)
    return band


def items(layout, medicine):
    columns = item_columns(layout)
    band = Band("Detail", 12, stretch=True)
    summary = Band("Summary", 1)
    summary.horizontal_rule("linFechamentoItens", 0, 0, layout.width)
    band.subreport("subItens", layout.left, 0, layout.width, 12, "DadosItens",
                   item_row(layout, columns, medicine),
                   column_header=item_column_header(layout, columns), summary=summary)
    return band


def invoice_footer(layout):
    band = Band("Footer", 2, stretch=True)
    band.memo("memContinuaObsContribuinte", layout.left, 1, layout.width, 1,
              "ContinuaObsContribuinte", stretch=True)
    return band


def page_footer(layout):
    height = 36 if layout.landscape else 40.5
    band = Band("PageFooter", height)
    x, w = layout.left, layout.width
    band.comment("Service tax")
    band.block_title("CalculoISSQN", x, 0.5, w, "CÁLCULO DO ISSQN")
    quarter = w / 4
    band.field_row(x, 3.3, layout.row, [
        ("EmitIM", "INSCRIÇÃO MUNICIPAL", quarter, bound("EmitIM")),
        ("ValorTotServ", "VALOR TOTAL DOS SERVIÇOS", quarter, centred("ValorTotServ")),
        ("BaseCalcISSQN", "BASE DE CALCULO DO ISSQN", quarter, centred("BaseCalcISSQN")),
        ("ValorTotISSQN", "VALOR DO ISSQN", w - 3 * quarter, centred("ValorTotISSQN")),
    ])
    band.comment("Additional information: the first lines here, the rest after the items")
    y = 3.3 + layout.row + 1
    band.block_title("DadosAdicionais", x, y, w, "DADOS ADICIONAIS")
    y += 2.8
    box_height = height - y
    information_width = 170 if layout.landscape else 125
    band.box("boxInfComplementares", x, y, information_width, box_height)
    band.label("lblInfComplementares", x + 0.7, y + 0.3, information_width - 1.4, 2.6,
               "INFORMAÇÕES COMPLEMENTARES")
    band.memo("memObsContribuinte", x + 0.7, y + 3.0, information_width - 1.4, box_height - 3.3,
              "ObsContribuinte")
    band.field_box("ReservadoFisco", x + information_width, y, w - information_width, box_height,
                   "RESERVADO AO FISCO")
    return band


def template(landscape, medicine, freight_field):
    layout = Layout(landscape)
    variant = ("landscape" if landscape else "portrait") + (
        ", with the medicine batches under each item" if medicine else "")
    group = Node("Group", [("name", "Nota"), ("breakOn", "Record"), ("newPage", "true"),
                           ("outlineTitle", "NF-e {nNF}")],
                 [invoice_header(layout, freight_field).node(), invoice_footer(layout).node()])
    report = Node("Report", [("xmlns", NAMESPACE), ("version", "1"), ("mainPipeline", "Dados")], [
        Node("Page", [("width", "210"), ("height", "297"),
                      ("orientation", "Landscape" if landscape else "Portrait"),
                      ("marginLeft", "6.35"), ("marginTop", "6.35"), ("marginRight", "6.35"),
                      ("marginBottom", "6.35")]),
        Node("Output", [("device", "Screen"), ("copies", "2"), ("outline", "true")]),
        page_background(layout).node(),
        page_header(layout).node(),
        group,
        items(layout, medicine).node(),
        page_footer(layout).node(),
    ])
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f"<!-- DANFE, {variant}. Written by tools/generate_danfe_templates.py. -->"]
    report.write(lines, 0)
    check_unique_names(report)
    return "\n".join(lines) + "\n"


def check_unique_names(root):
    seen = set()

    def visit(node):
        if not isinstance(node, Node):
            return
        for key, value in node.attributes:
            if key == "name" and node.tag not in ("Group",):
                folded = value.lower()
                if folded in seen:
                    raise SystemExit(f"two elements are named {value}")
                seen.add(folded)
        for child in node.children:
            visit(child)

    visit(root)


def outputs():
    for version, freight_field in (("vm30", "TraModFrete"), ("vm40", "TraDescMod")):
        for name, landscape, medicine in (("Retrato", False, False), ("Paisagem", True, False),
                                          ("RetratoMedicamento", False, True),
                                          ("PaisagemMedicamento", True, True)):
            path = ROOT / "data" / "Templates" / version / "Danfe" / f"{name}.rtm"
            yield path, template(landscape, medicine, freight_field)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed templates instead of writing them")
    arguments = parser.parse_args()
    stale = []
    for path, text in outputs():
        if arguments.check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(str(path.relative_to(ROOT)))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
