;name Second Imp
;author Someone Else
;assert 1
start   mov 0, 1
        end start
