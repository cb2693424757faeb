/*
 * Loads the Chinese translations before the message box is built, so that Qt's standard OK and
 * Cancel buttons take their translated text.
 */
#include "ui/translations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(TranslationsTest, StandardButtonsSpeakChinese)
{
    ASSERT_TRUE(load_chinese_translations());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}
