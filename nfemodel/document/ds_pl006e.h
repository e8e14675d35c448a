#pragma once

#include "nfemodel/document/ds_pl005d.h"

namespace trevolan {

// Schema package pl_006e, the layout of manual 4.0 (2.00): the access key carries the emission
// type and an eight-digit cNF; the identification adds the exit time and the contingency data;
// the issuer its tax regime, the recipient an e-mail; products take more fields and the order
// they belong to; ICMS has the Simples Nacional (CSOSN), repasse and partition groups;
// references add producer notes, CT-e and tax coupons; transport adds rail and ferry; and the
// sugar-cane supply (parts CANA, FORDIA and DEDUC) closes the note.
class TvlxDS_pl006e : public TvlxDS_pl005d {
protected:
    // The load of every package, then CANA joins the header parts (after MANAGER), so Incluir
    // starts it and Salvar posts it.
    void LocalizarPartes() override;

    std::string GerarInfNFe() override;
    std::string GerarIde() override;
    std::string GerarEmit() override;
    std::string GerarDest() override;
    // ISSQN follows II inside imposto.
    std::string GerarDet() override;
    // No fuel ICMS groups.
    std::string GerarComb() override;
    // The CST row, replaced by the partition (10 or 90 with UFST), replaced by a CSOSN row; no
    // ICMS element when none matches.
    std::string GerarICMS() override;
    // pIPI before qUnid.
    std::string GerarIPI() override;
    // Only the named product fields.
    std::string GerarProd() override;
    std::string GerarTransp() override;
    std::string GerarInfAdic() override;
    // The first reference kind that writes something; a record without any writes nothing.
    std::string GerarNFRef() override;

private:
    std::string GerarCana();
};

}  // namespace trevolan
