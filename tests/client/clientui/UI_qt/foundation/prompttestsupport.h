/*
 * Registers itself as the prompt seam while it lives, so a question asked through the seam takes
 * the next queued answer. With an empty queue the asker gets -1 or a null string; the question is
 * recorded either way.
 */
#pragma once
// A prompt double: answers modal questions from a queue and records what
// was asked.
#include <QList>
#include <QStringList>

#include "foundation/seams.h"

class PromptDouble : public PromptSeam {
public:
    PromptDouble() { foundationseams::setPrompts(this); }
    // Resets to null, not to an earlier double, so lifetimes must not overlap.
    ~PromptDouble() override { foundationseams::setPrompts(nullptr); }

    int showMessage(QWidget*, const Message& message) const override {
        messages.append(message);
        return buttonAnswers.isEmpty() ? -1 : buttonAnswers.takeFirst();
    }
    QString chooseFolder(QWidget*, const QString& title, const QString& start) const override {
        folderTitles.append(title);
        folderStarts.append(start);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }

    mutable QList<int> buttonAnswers;
    mutable QStringList folderAnswers;
    mutable QList<Message> messages;
    mutable QStringList folderTitles;
    mutable QStringList folderStarts;
};
