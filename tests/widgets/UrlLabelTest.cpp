/*
 * Checks TUrlLabel from end to end. It covers how the link address is built from the URL type, the
 * custom prefix and the mail fields, and how the tooltip tracks that address. It also covers how
 * the font and colour change while the mouse hovers, and that a left click passes the address to
 * the launcher. Hover is driven by sending enter and leave events straight to the label, so no
 * real cursor is needed. Each test builds its own label, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "common/FakeUrlLauncher.h"
#include "platform/shell/OpenUrl.h"
#include "widgets/UrlLabel.h"

namespace {

void Enter(QWidget& widget) {
    // Local, scene and global positions are all (2,2), inside any label; sending the event
    // directly triggers the hover handling without moving the real cursor.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

TEST(UrlLabelTest, BuildsTheLinkAddressOfEachKind) {
    struct Case {
        TUrlType type;
        const char* url;
        const char* custom;
        const char* subject;
        QStringList body;
        const char* cc;
        const char* bcc;
        const char* address;
    };
    // Each row lists type, URL, custom prefix, subject, body lines, Cc, Bcc and the expected
    // address; the mail rows fix the order Subject, Body, Bcc, Cc, end each body line with %0A%0D,
    // and escape & and # as %26 and %23.
    const Case cases[] = {
        {TUrlType::utHttp, "www.firma.cz", "", "", {}, "", "", "http://www.firma.cz"},
        {TUrlType::utCustom, "www.firma.cz", "", "", {}, "", "", "www.firma.cz"},
        {TUrlType::utCustom, "420123456", "callto:", "", {}, "", "", "callto:420123456"},
        {TUrlType::utFile, "/srv/a.pdf", "", "", {}, "", "", "file:///srv/a.pdf"},
        {TUrlType::utFtp, "ftp.firma.cz", "", "", {}, "", "", "ftp://ftp.firma.cz"},
        {TUrlType::utGopher, "g.cz", "", "", {}, "", "", "gopher://g.cz"},
        {TUrlType::utHttps, "firma.cz", "", "", {}, "", "", "https://firma.cz"},
        {TUrlType::utNews, "cz.comp", "", "", {}, "", "", "news:cz.comp"},
        {TUrlType::utTelnet, "host", "", "", {}, "", "", "telnet:host"},
        {TUrlType::utWais, "host", "", "", {}, "", "", "wais:host"},
        // Mail fields count only for mail.
        {TUrlType::utHttp, "firma.cz", "", "Dotaz", {"a"}, "c@firma.cz", "", "http://firma.cz"},
        {TUrlType::utMail, "podpora@firma.cz", "", "", {}, "", "", "mailto:podpora@firma.cz"},
        {TUrlType::utMail,
         "podpora@firma.cz",
         "",
         "Dotaz na ceník",
         {"Dobrý den,", "prosím o ceník."},
         "",
         "",
         "mailto:podpora@firma.cz?Subject=Dotaz na ceník&Body=Dobrý den,%0A%0Dprosím o ceník.%0A%0D"},
        {TUrlType::utMail,
         "podpora@firma.cz",
         "",
         "",
         {},
         "kopie@firma.cz",
         "",
         "mailto:podpora@firma.cz?Cc=kopie@firma.cz"},
        {TUrlType::utMail,
         "a@firma.cz",
         "",
         "S",
         {"B"},
         "c@firma.cz",
         "s@firma.cz",
         "mailto:a@firma.cz?Subject=S&Body=B%0A%0D&Bcc=s@firma.cz&Cc=c@firma.cz"},
        // "&" and "#" in a field would cut it short where the address is read.
        {TUrlType::utMail,
         "a@firma.cz",
         "",
         "Ceník & sklad #2",
         {"A&B"},
         "",
         "",
         "mailto:a@firma.cz?Subject=Ceník %26 sklad %232&Body=A%26B%0A%0D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        TUrlLabel label;
        // All fields are set before the type, so the address must reflect values set earlier, and
        // the tooltip must match it exactly.
        label.SetCustomURLType(QString::fromUtf8(c.custom));
        label.SetMailSubject(QString::fromUtf8(c.subject));
        label.SetMailBody(c.body);
        label.SetCc(QString::fromUtf8(c.cc));
        label.SetBcc(QString::fromUtf8(c.bcc));
        label.SetURL(QString::fromUtf8(c.url));
        label.SetURLType(c.type);
        EXPECT_EQ(label.LinkAddress(), QString::fromUtf8(c.address));
        EXPECT_EQ(label.toolTip(), QString::fromUtf8(c.address));
    }
}

TEST(UrlLabelTest, HintFollowsTheAddressUnlessTheWindowSetsItsOwn) {
    TUrlLabel label;
    label.SetURL("firma.cz");
    EXPECT_EQ(label.toolTip(), "firma.cz");
    // The prefix set after the address still reaches the hint, as it reaches the click.
    label.SetCustomURLType("https://");
    EXPECT_EQ(label.toolTip(), "https://firma.cz");

    // Turning the hint off clears the tooltip, and later address changes do not bring it back;
    // turning the hint on again shows the current address.
    label.SetShowUrlHint(false);
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetURL("jina.cz");
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetShowUrlHint(true);
    EXPECT_EQ(label.toolTip(), "https://jina.cz");

    // A tooltip set by the window itself survives turning the hint off, so only the label's own
    // hint is cleared.
    label.setToolTip("Naše stránky");
    label.SetShowUrlHint(false);
    EXPECT_EQ(label.toolTip(), "Naše stránky");
}

TEST(UrlLabelTest, LightsUpWhileTheMouseIsOver) {
    TUrlLabel label;
    // Defaults: navy text, a pointing-hand cursor, and one of two font families, depending on
    // which the platform provides.
    EXPECT_EQ(label.FontColor(), clNavy);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(label.font().family() == "Tahoma" || label.font().family() == "Arial");

    QStringList events;
    // The callbacks log the colour in hex when they run; the expected entries below show that
    // enter already sees ActiveColor and leave already sees InactiveColor.
    label.OnMouseEnter = [&] { events << "enter:" + QString::number(label.FontColor(), 16); };
    label.OnMouseLeave = [&] { events << "leave:" + QString::number(label.FontColor(), 16); };
    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
    label.ActiveColor = clRed;
    label.InactiveColor = clGreen;

    // Entering underlines the text and drops the bold set above; leaving removes the underline,
    // and bold stays off.
    Enter(label);
    EXPECT_EQ(label.FontColor(), clRed);
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().bold());
    Leave(label);
    EXPECT_EQ(label.FontColor(), clGreen);
    EXPECT_FALSE(label.font().underline());
    EXPECT_FALSE(label.font().bold());
    EXPECT_EQ(events, (QStringList{"enter:ff", "leave:8000"}));

    // Without underlining the style stays while the mouse is over; the leaving clears it.
    label.UnderlineOnEnter = false;
    label.setFont(bold);
    Enter(label);
    EXPECT_TRUE(label.font().bold());
    EXPECT_FALSE(label.font().underline());
    Leave(label);
    EXPECT_FALSE(label.font().bold());

    // A static link is underlined for good and ignores the mouse.
    label.SetDetectMouse(false);
    // Turning detection off applies the underline at once, and later enter and leave change
    // neither the colour nor the underline; turning it back on removes the underline.
    EXPECT_TRUE(label.font().underline());
    Enter(label);
    EXPECT_EQ(label.FontColor(), clGreen);
    Leave(label);
    EXPECT_TRUE(label.font().underline());
    label.SetDetectMouse(true);
    EXPECT_FALSE(label.font().underline());
}

TEST(UrlLabelTest, ClickOpensTheAddress) {
    // Created before the label, so it records every address the label opens in its opened list.
    TFakeLauncher launcher;
    TUrlLabel label;
    label.setText("podpora@firma.cz");
    // This size puts (5,5) inside the label and (300,5) outside it.
    label.resize(120, 16);
    label.SetURLType(TUrlType::utMail);
    label.SetURL("podpora@firma.cz");
    label.SetMailSubject("Dotaz");
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(launcher.opened, QStringList{"mailto:podpora@firma.cz?Subject=Dotaz"});

    // Another button, or a release away from the label, opens nothing.
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // The release lands outside the label, so the press does not count as a click.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(launcher.opened.size(), 1);

    // A custom type with no prefix opens the URL exactly as given.
    label.SetURLType(TUrlType::utCustom);
    label.SetURL("www.firma.cz");
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(launcher.opened.last(), "www.firma.cz");
}

}  // namespace
