#pragma once

// A page models' prompter for tests: records every box and every proposed
// clone name, and answers from a script. Unscripted questions are answered
// No, an unscripted clone dialog is cancelled.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sheet/RulesPageModel.h"

namespace folvex::test {

class ScriptedPrompter : public RulesPageModel::Prompter {
  public:
    bool Show(const PageMessage& message) override {
        m_messages.push_back(message);
        if (message.kind != MessageKind::question) return true;
        if (m_answers.empty()) return false;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    bool AskCloneName(std::string& name) override {
        m_proposed.push_back(name);
        if (m_names.empty()) return false;
        const std::optional<std::string> answer = m_names.front();
        m_names.pop_front();
        if (!answer) return false;
        name = *answer;
        return true;
    }

    void AnswerQuestion(bool bYes) { m_answers.push_back(bYes); }
    // nullopt: Cancel.
    void AnswerClone(std::optional<std::string> name) { m_names.push_back(std::move(name)); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const PageMessage& message : m_messages) texts.push_back(message.text);
        return texts;
    }
    const std::vector<PageMessage>& Messages() const { return m_messages; }
    const std::vector<std::string>& Proposed() const { return m_proposed; }
    void Clear() {
        m_messages.clear();
        m_proposed.clear();
    }

  private:
    std::vector<PageMessage> m_messages;
    std::vector<std::string> m_proposed;
    std::deque<bool> m_answers;
    std::deque<std::optional<std::string>> m_names;
};

}  // namespace folvex::test
