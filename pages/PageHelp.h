#pragma once

#include <QWidget>

namespace folvex {

// The Help page: the help text and a link that opens the user manual.
class CPageHelp : public QWidget {
  public:
    explicit CPageHelp(QWidget* parent = nullptr);
};

}  // namespace folvex
