/*
 * Holds the registration rows of the published rules and of the own rules, and turns a row into a
 * runnable rule. Each row gives name, rejection code, quoted field and message; CriarRegra looks
 * the name up in a map built once from the four condition families and hands the row's texts and
 * the found condition to a new TvlxNFeRule. The name is the only link between row and condition,
 * so renaming one side alone makes CriarRegra throw. Row order is run order, and the tables live
 * for the whole program, as do the literals their views point to.
 */
#include "nfemodel/rules/rule_table.h"

#include <map>
#include <stdexcept>
#include <string>

#include "nfemodel/rules/rule_conditions_p.h"

namespace trevolan {

// Each row lists name, code, field and message in the order of RuleRegistration, and every name
// needs a condition in some family or CriarRegra throws for it. Rows need not follow name order:
// GI12 precedes GI08 and GW11 follows GN28, and moving one changes when it runs. GD01 and GW03 to
// GW12 quote an empty field, and GI01, GI18 and GY01 carry no code and no Rejeição text.
const std::vector<RuleRegistration>& RegrasManual2() {
    // Messages are the published texts as they are, their slips included. GG07.1 has no
    // published code: it takes 278, free between its neighbours' 277 and 279 and used by no
    // other row, so that its rejection is told apart from every other one.
    static const std::vector<RuleRegistration> table = {
        {"GA03", "502", "ID_A03",
         "Rejeição: Erro na Chave de Acesso - Campo ID não corresponde à concatenação dos campos "
         "correspondentes"},
        {"GB07", "266", "serie_B07",
         "Rejeição: Série utilizada fora da faixa permitida no WebService (0-899)"},
        {"GB09.1", "228", "dEmi_B09", "Rejeição: Data de Emissão muito atrasada"},
        {"GB10.2", "506", "dSaiEnt_B10", "Rejeição: Data de Saída menor que a Data de Emissão"},
        {"GB12", "270", "cMunFG_B12",
         "Rejeição: Código Município do fato gerador: dígito inválido"},
        {"GB12.1", "271", "cMunFG_B12",
         "Rejeição: Código do Município do Fato Gerador difere da UF do Emitente"},
        {"GB13", "547", "refNFe_B13",
         "Rejeição: Dígito Verificador da Chave de Acesso da NF-e Referenciada inválido."},
        {"GB17", "548", "CNPJ_B17", "Rejeição: CNPJ da NF Referenciada inválido"},
        {"GB20d", "549", "CNPJ_B20d", "Rejeição: CNPJ da NF Referenciada de produtor inválido"},
        {"GB20e", "550", "CPF_B20e", "Rejeição: CPF da NF Referenciada de produtor inválido"},
        {"GB20i", "552", "refCTe_B20i",
         "Rejeição: Dígito Verificador da Chave de Acesso do CT-e Referenciado inválido."},
        {"GB22", "556", "tpEmis_B22",
         "Rejeição: Justificativa de entrada em Contingencia não deve ser informado para tipo de "
         "emissão Normal"},
        {"GB22.1", "557", "tpEmis_B22",
         "Rejeição: A Justificativa de entrada em Contingência deve ser informada"},
        {"GB23", "253", "cDV_B23",
         "Rejeição: Dígito Verificador da chave de acesso composta inválida"},
        {"GB25", "254", "finNFe_B25", "Rejeição: NF-e complementar não possui NF referenciada"},
        {"GB25.1", "255", "finNFe_B25",
         "Rejeição: NF-e complementar possui mais de uma NF referenciada"},
        {"GB25.2", "269", "finNFe_B25",
         "Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"},
        {"GB26", "451", "procEmi_B26", "Rejeição: Processo de Emissão informado inválido"},
        {"GB28", "558", "dhCont_B28",
         "Rejeição: Data de entrada em contingência posterior a data de emissão"},
        {"GC02", "207", "CNPJ_C02", "Rejeição: CNPJ do emitente inválido"},
        {"GC02a", "407", "CPF_C02a",
         "Rejeição: O CPF só pode ser informado no campo emitente para a NF-e avulsa"},
        {"GC02a.1", "401", "CPF_C02a", "Rejeição: CPF do remetente inválido"},
        {"GC10", "272", "cMun_C10", "Rejeição: Código Município deo emitente: Dígito inválido"},
        {"GC10.1", "273", "cMun_C10",
         "Rejeição: Código Município do Emitente difere da UF do emitente"},
        {"GC17", "229", "IE_C17", "Rejeição: IE do Emitente não informada"},
        {"GD01", "403", "",
         "Rejeição: O grupo de informações da NF-e avulsa é de uso exclusivo do Fisco"},
        {"GE02", "507", "CNPJ_E02",
         "Rejeição: O CNPJ do Destinatário/remetente não deve ser informado em operação com o "
         "exterior"},
        {"GE02.1", "508", "CNPJ_E02",
         "Rejeição: O CNPJ com conteúdo nulo só é válido em operação com exterior"},
        {"GE02.2", "208", "CNPJ_E02", "Rejeição: CNPJ do destinatário inválido"},
        {"GE03", "237", "CPF_E03", "Rejeição: CPF do destinatário inválido"},
        {"GE10", "274", "cMun_E10",
         "Rejeição: Código do Município do Destinatário: dígito inválido"},
        {"GE10.1", "275", "cMun_E10",
         "Rejeição: Código do Município do Destinatário difere da UF do destinatário"},
        {"GE10.2", "509", "cMun_E10",
         "Rejeição: Informado Código do Município Diferente de 9999999 para operação com exterior"},
        {"GE14", "510", "cPais_E14",
         "Rejeição: Operação com Exterior e Código País destinatário é 1058 (Brasil) ou não "
         "informado"},
        {"GE14.1", "511", "cPais_E14",
         "Rejeição: Não é de Operação com Exterior e Código País destinatário difere de "
         "1058(Brasil)"},
        {"GE17", "210", "IE_E17", "Rejeição: IE do Destinatário inválida"},
        {"GF02", "512", "CNPJ_F02", "Rejeição: CNPJ do local de Retirada inválido"},
        {"GF02a", "540", "CPF_F02a", "Rejeição: CPF do local de Retirada inválido"},
        {"GF07", "513", "cMun_F07",
         "Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF = EX"},
        {"GF07.1", "276", "cMun_F07",
         "Rejeição: Código Município do Local de Retirada: dígito inválido"},
        {"GF07.2", "277", "cMun_F07",
         "Rejeição: Código do Município do Local de Retirada difere da UF do Local de Retirada"},
        {"GG02", "514", "CNPJ_G02", "Rejeição: CNPJ do local de Entrega inválido"},
        {"GG02a", "541", "CPF_G02a", "Rejeição: CPF do local de Entrega inválido"},
        {"GG07", "515", "cMun_G07",
         "Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF = EX"},
        {"GG07.1", "278", "cMun_G07",
         "Rejeição: Código Município do Local de Entrega: dígito inválido"},
        {"GG07.2", "279", "cMun_G07",
         "Rejeição: Código do Município do Local de Entrega difere da UF do Local de Entrega"},
        {"GI03", "611", "cEAN_I03", "Rejeição: cEAN inválido"},
        {"GI12", "612", "cEANTrib_I12", "Rejeição: cEANTrib inválido"},
        {"GI08", "518", "CFOP_I08", "Rejeição: CFOP de entrada para NF-e de saída"},
        {"GI08.1", "519", "CFOP_I08", "Rejeição: CFOP de saída para NF-e de entrada"},
        {"GI08.2", "520", "CFOP_I08",
         "Rejeição: CFOP de operação com exterior e UF destinatário difere de EX"},
        {"GI08.3", "521", "CFOP_I08",
         "Rejeição: CFOP de Operação Estadual e UF do emitente difere da UF do destinatário para "
         "destinatário contribuinte do ICMS"},
        {"GI08.4", "522", "CFOP_I08",
         "Rejeição: CFOP de Operação Estadual e UF emitente difere UF destinatário"},
        {"GI08.5", "523", "CFOP_I08",
         "Rejeição: CFOP não é de Operação Estadual e UF emitente igual UF destinatário"},
        {"GI08.6", "524", "CFOP_I08",
         "Rejeição: CFOP de operação com Exterior e não informado NCM completo"},
        {"GI08.7", "525", "CFOP_I08", "Rejeição: CFOP de importação e não informado dados da DI"},
        {"GI08.8", "526", "CFOP_I08",
         "Rejeição: CFOP de Exportação e não informado Local de Embarque"},
        {"GN12", "527", "CST_N12",
         "Rejeição: Operação de Exportação com informação de ICMS incompatível"},
        {"GN17", "528", "vICMS_N17", "Rejeição: Valor do ICMS difere do produto BC e Alíquota"},
        {"GO07", "529", "",
         "Rejeição: NCM de informação obrigatória para produto tributado pelo IPI"},
        {"GU01", "530", "",
         "Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal"},
        {"GU05", "287", "cMunFG_U05",
         "Rejeição: Código do município de ocorrência do fato gerador do ISSQN"},
        {"GW03", "531", "", "Rejeição: Total da BC ICMS difere do somatório dos itens"},
        {"GW04", "532", "", "Rejeição: Total do ICMS difere do somatório dos itens"},
        {"GW05", "533", "", "Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
        {"GW06", "534", "", "Rejeição: Total do ICMS-ST difere do somatório dos itens"},
        {"GW07", "564", "", "Rejeição: Total do Produto/Serviço difere do somatório dos itens"},
        {"GW08", "535", "", "Rejeição: Total do Frete difere do somatório dos itens"},
        {"GW09", "536", "", "Rejeição: Total do Seguro difere do somatório dos itens"},
        {"GW10", "537", "", "Rejeição: Total do Desconto difere do somatório dos itens"},
        {"GW12", "538", "", "Rejeição: Total do IPI difere do somatório dos itens"},
        {"GX04", "542", "CNPJ_X04", "Rejeição: CNPJ do transportador inválido"},
        {"GX05", "543", "CPF_X05", "Rejeição: CPF do transportador inválido"},
        {"GX07", "559", "UF_X10", "Rejeição: UF do Transportador não informada"},
        {"GX17", "288", "cMunFG_X17",
         "Rejeição: Código do município do FG - Transporte: dígito inválido"},
        {"GI01", "", "", "Número de ocorrências da Declaração de Importação maior que 100"},
        {"GI18", "", "", "Número de ocorrências das Adições maior que 100"},
        {"GY01", "", "", "Número de ocorrências do Grupo da Duplicata maior que 120"},
        {"GN28", "625", "motDesICMS_N28",
         "Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM"},
        {"GN28.1", "626", "motDesICMS_N28",
         "Rejeição: O CFOP de operação isenta para ZFM deve ser 6109 ou 6110"},
        {"GN28.2", "627", "motDesICMS_N28",
         "Rejeição: O valor do ICMS desonerado deve ser informado"},
        {"GW11", "601", "vII_P04", "Rejeição: Total do vII difere do somatório dos itens"},
        {"GW13", "602", "vPIS_Q09",
         "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
        {"GW14", "603", "vCOFINS_S11",
         "Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS"},
        {"GW15", "604", "vOutro_I17a", "Rejeição: Total do vOutro difere do somatório dos itens"},
        {"GW18", "605", "vProd_I11",
         "Rejeição: Total do vServ difere do somatório do vProd dos itens sujeito ao ISSQN"},
        {"GW19", "606", "vBC_U02", "Rejeição: Total do vBC do ISS difere do somatório dos itens"},
        {"GW20", "607", "vISSQN_U04", "Rejeição: Total do ISS difere do somatório dos itens"},
        {"GW21", "608", "vPIS_Q09",
         "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"},
        {"GW22", "609", "vCOFINS_S11",
         "Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ISSQN"},
    };
    // Built on the first call; every call returns the same table.
    return table;
}

// The own rules carry only a name, with no code, field or message, since their conditions write
// defaults and always return false.
const std::vector<RuleRegistration>& RegrasKorva() {
    static const std::vector<RuleRegistration> table = {
        {"Korva1", "", "", ""},
        {"Korva2", "", "", ""},
        {"Korva3", "", "", ""},
        {"Korva4", "", "", ""},
    };
    return table;
}

namespace {

const std::map<std::string_view, RuleCondition>& Conditions() {
    // The immediately invoked lambda fills a local map and returns it, so the static is complete
    // when first seen and only read afterwards; C++ runs that initialisation once even with
    // concurrent first callers.
    static const auto conditions = [] {
        std::map<std::string_view, RuleCondition> byName;
        // Families are taken in the order note, item, total, own; each family() call returns a
        // fresh vector, so its conditions can be moved out.
        for (auto family :
             {NoteRuleConditions, ItemRuleConditions, TotalRuleConditions, OwnRuleConditions})
            for (auto& [name, condition] : family()) byName.emplace(name, std::move(condition));
        return byName;
    }();
    return conditions;
}

}  // namespace

// Rows and conditions are joined only here; the map is const, so the found condition is passed on
// without being consumed and stays usable for the next rule of that name.
std::unique_ptr<TvlxNFeRule> CriarRegra(const RuleRegistration& aRegistro) {
    const auto found = Conditions().find(aRegistro.name);
    // A row with no condition in any family is a setup error: the std::logic_error message carries
    // its name, as in "Regra sem condição: GX99".
    if (found == Conditions().end())
        throw std::logic_error("Regra sem condição: " + std::string(aRegistro.name));
    // The constructor takes field before code, the reverse of the row's member order, and each
    // view is turned into a std::string for it.
    return std::make_unique<TvlxNFeRule>(std::string(aRegistro.name), std::string(aRegistro.field),
                                         std::string(aRegistro.code),
                                         std::string(aRegistro.message), found->second);
}

}  // namespace trevolan
