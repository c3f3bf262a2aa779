;name one cell
;assert CORESIZE == 1
start jmp start + 5, #7
 end start
