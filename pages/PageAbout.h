#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;

namespace folvex {

class CLinkLabel;

// Appends the description of the operating system to its argument; false,
// with it unchanged, when none can be had.
using SystemVersionSource = std::function<bool(std::string&)>;

// The freeware declaration, led by the title; without a title it is the
// declaration alone.
std::string Declaration(const std::string& title);

// The About page: the program's picture and title, the operating system,
// the maker's notice, the freeware declaration, and the feedback link that
// opens a mail to the makers.
class CPageAbout : public QWidget {
  public:
    explicit CPageAbout(const SystemVersionSource& systemVersion, QWidget* parent = nullptr);

  private:
    QLabel* m_labelSysVersion = nullptr;
    QLabel* m_labelVersion = nullptr;
    QLabel* m_labelDeclaration = nullptr;
    CLinkLabel* m_linkFeedback = nullptr;
};

}  // namespace folvex
