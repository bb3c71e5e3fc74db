#pragma once

// A picture of a file's levels in its details: the short-term loudness (the
// last 3 s, once a second) of the source as measured when it was listed and
// of the output as its decode check heard it, over the file's length, with
// the loudness target drawn when there is one. Drawn by the program itself
// in the desktop's palette and font; its words in the interface language.

#include <QWidget>

#include <optional>
#include <vector>

class LevelPicture : public QWidget {
    Q_OBJECT
public:
    explicit LevelPicture(QWidget* parent = nullptr);

    // Values in LUFS, one a second; -inf for silence. Empty: not known.
    void setLevels(std::vector<float> before, std::vector<float> after,
                   std::optional<int> targetLufs);
    bool hasLevels() const { return !m_before.empty() || !m_after.empty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> m_before;
    std::vector<float> m_after;
    std::optional<int> m_target;
};
