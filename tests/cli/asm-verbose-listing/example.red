;assert CORESIZE==8000
idx for 2
l&idx dat idx, CURLINE
 rof
k for 0
 dat 9,9
rof
 jmp l02
 end l01
