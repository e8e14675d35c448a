#pragma once

#include <memory>
#include <string>

#include "report/document/document.h"

namespace trevolan::report {

class Report;

// The windows of the report engine, which live above the core (the Qt front-ends). The program
// registers one at start-up; without one (console, no display) the screen device and the
// designer fail with a clear message.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // The modal preview window, maximized when the report's template asks; its print button
    // prints with the report's copies and printer.
    virtual void ShowPreview(Report& report, std::shared_ptr<const Document> document) = 0;
    // The modal designer on the report's template, with its pipelines bound.
    virtual void ShowDesigner(Report& report) = 0;
};

// An embedded preview (the viewer's main form) that a report sent to the screen shows its pages
// in, instead of the modal preview window.
class ScreenTarget {
public:
    virtual ~ScreenTarget() = default;
    virtual void ShowDocument(std::shared_ptr<const Document> document) = 0;
};

// The caller keeps the object alive while it is registered; nullptr removes it.
void RegisterFrontEnd(FrontEnd* frontEnd);
// nullptr when none is registered.
FrontEnd* RegisteredFrontEnd();

// Whether the environment names a display the front-ends could open windows on (an X or Wayland
// display, or a Qt platform such as offscreen). Says nothing of a Qt application already running.
bool EnvironmentNamesDisplay();

}  // namespace trevolan::report
