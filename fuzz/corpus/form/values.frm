OmbrixForm 1
Begin Form "F"
Place 0 0 10 10
Property "e" E
Property "n" N
Property "o" O
Property "y" Y 200
Property "f" F 0x1.8p+1
Property "d" D -1e300
Property "a" A 5 aGVsbG8=
Property "z" A 0 -
Property "s" S ""
End Form
