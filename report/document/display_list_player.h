#pragma once

#include "report/document/document.h"

namespace trevolan::report {

// Walks a page's display list and hands each item to the method for its kind, then tells the
// player that the page is over.
class DisplayListPlayer {
public:
    virtual ~DisplayListPlayer() = default;
    void Play(const Page& page);

protected:
    virtual void FinishPage() {}
    virtual void PlayText(const TextRun& run) = 0;
    virtual void PlayLine(const Line& line) = 0;
    virtual void PlayRectangle(const Rectangle& rectangle) = 0;
    virtual void PlayImage(const Image& image) = 0;
    virtual void PlayBarCode(const BarCode& barCode) = 0;
};

}  // namespace trevolan::report
