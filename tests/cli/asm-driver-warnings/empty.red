;name Empty
;assert 1
; nothing but comments
