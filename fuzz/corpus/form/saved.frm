OmbrixForm 1
Begin Form "Form1"
  Caption "Form1"
  Place 0 0 200 150
  Begin Control "xpPicture" "P1" -1
    Place 10 10 24 20
    Visible 1
    Property "PlixToolTip" S "two\r\nlines"
    Property "Picture" P 3 2 AKX/AACl/wAApf8AAKX/AACl/wAApf8A
    Property "BackStyle" L 0
  End Control
  Begin Control "xpPicture" "P2" -1
    Place 40 10 30 30
    Visible 1
    Property "Enabled" B 0
    Property "BorderStyle" L 0
  End Control
End Form
