;redcode
;name Sitter
;author cdb tests
;assert 1
loop    add.ab  #1, count
        jmp     loop
count   dat     #0, #0
