#pragma once

#include <QWidget>
#include <string>

namespace folvex {

// The user manual the Help page's link and F1 open: beside the executable.
std::string ManualPath();

// The Help page: the help text and a link that opens the user manual.
class CPageHelp : public QWidget {
  public:
    explicit CPageHelp(QWidget* parent = nullptr);
};

}  // namespace folvex
