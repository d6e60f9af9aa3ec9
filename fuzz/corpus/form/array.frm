OmbrixForm 1
Begin Form "Main \"one\""
  Caption "tab\there\x01"
  Place -5 7 120 90
  Property "BackColor" L 255
  Property "ScaleMode" I 3
  Property "Picture" P 1 1 /wD/AA==
  Begin Control "xpPicture" "Btn" 0
    Place 1 2 30 20
    Visible 0
    Property "MaskColorMode" L 1
    Property "Stretch" B -1
    Property "PlixToolTipDelay" I 500
  End Control
  Begin Control "xpPicture" "Btn" 1
    Place 40 2 30 20
    Visible 1
    Property "AutoSize" B -1
    Property "PictureOver" P 2 1 AAAA/wAA/wA=
  End Control
End Form
